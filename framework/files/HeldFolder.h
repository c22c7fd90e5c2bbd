#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/UniqueFd.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FolderItem.h"
#include "framework/files/ItemRecords.h"
#include "framework/files/Leftovers.h"

namespace fw {

// A folder held open by its descriptor: everything done in it goes through that descriptor, so that
// no one who renames a folder on its path, or puts a link or another folder under one of its
// names, changes what is reached. `Shown()` is the path text it was reached by, for messages.
class HeldFolder {
 public:
  // The folder at the path text `path`, links on the way followed as any path's are; none when no
  // folder is there.
  static std::optional<HeldFolder> Open(const std::string& path);

  // The folder `name` in this one, opened without following a link, only while it is the item
  // `identity`.
  std::optional<HeldFolder> ChildSame(const std::string& name, const FileIdentity& identity) const;

  // The folder `relative` below this one (a path text relative to it; "" for this one itself). A
  // link on the way is followed only when it is relative and leads to a folder inside this one; none
  // when the path leads out of it, or to no folder.
  std::optional<HeldFolder> Below(const std::string& relative) const;
  // Whether MakeBelow would make `relative`: nothing stands at the first name of its path that is
  // missing, and the folder above that name is reached as Below reaches one.
  bool CanMakeBelow(const std::string& relative) const;
  // The folder `relative` below this one, each missing folder of its path made (mode 0777 less the
  // umask) in the folder above it and opened without following a link; the folders that exist are
  // reached as Below reaches them. None when a folder cannot be made or reached so.
  std::optional<HeldFolder> MakeBelow(const std::string& relative) const;

  // Expands the zip archive at `archive` into this folder through its descriptor
  // (fw::ExpandZipArchive, with all its refusals). False when the archive cannot be opened or
  // expanded.
  bool Expand(const FolderItem& archive) const;

  // What MoveContentsInto met and could not do.
  struct Moved {
    // The names its listing of this folder held; none when it could not be listed.
    std::optional<std::vector<std::string>> met;
    // The path texts (`into.Shown()` + "/" + name, deeper for a merged folder) of the items that
    // could not be moved, and for a folder of this side that cannot be listed (this one or a merged
    // one), the path text of the folder its items were to go into; in the order met.
    std::vector<std::string> failed;
  };
  // Moves every item of this folder into the folder `into`, each in one rename from this folder's
  // descriptor to that one's; an item replaces a file, a link or an empty folder of the same name,
  // and a folder that meets a folder with contents is merged into it the same way. No link is
  // followed on either side.
  Moved MoveContentsInto(const HeldFolder& into) const;

  // The names in this folder, listed afresh (fw::ListChildNamesAt); none when it cannot be listed.
  std::optional<std::vector<std::string>> ChildNames() const;

  // Another descriptor of the same folder.
  std::optional<HeldFolder> Again() const;

  const std::string& Shown() const { return shown_; }

 private:
  friend class OwnFolder;
  HeldFolder(UniqueFd fd, std::string shown, std::filesystem::path place)
      : fd_(std::move(fd)), shown_(std::move(shown)), place_(std::move(place)) {}
  std::optional<HeldFolder> Walk(const std::string& relative, bool make, bool& makeable) const;

  UniqueFd fd_;
  std::string shown_;
  std::filesystem::path place_;  // where it lies on this machine, as the path text it was reached by names it
};

// A folder of the installer's own inside a held folder, recorded (fw::ItemRecords) as made for what
// it is for, and marked as in use (fw::InUseMark) for as long as it is held: another run takes it
// for no leftover meanwhile.
class OwnFolder {
 public:
  // Made new under `name` (fw::MakeMarked), and recorded there; none when anything stands there, or
  // when it cannot be recorded (the user's records cannot be opened, or the record not written).
  static std::optional<OwnFolder> Make(const HeldFolder& holding, const std::string& name, MadeFor madeFor);
  // The leftover of a killed or failed run under `name` that a record names as made for `madeFor`
  // (or, under the target's lock, that a killed run left half made), taken over
  // (fw::TakeOverLeftoverAt); none for anything else there.
  static std::optional<OwnFolder> TakeOver(const HeldFolder& holding, const std::string& name, MadeFor madeFor,
                                           Sweep sweep);
  // Removes the leftover under `name` that a record makes `madeFor` there (or, under the target's
  // lock, that a killed run left half made) (fw::RemoveLeftoversAt); anything else there stays.
  static void RemoveLeftover(const HeldFolder& holding, const std::string& name, MadeFor madeFor, Sweep sweep);

  const HeldFolder& Folder() const { return folder_; }

  // Removes it with whatever it holds, through its descriptor; its name goes only while it still
  // names this folder, and then its record. False when anything of it is left.
  bool Remove();

 private:
  OwnFolder(HeldFolder holding, HeldFolder folder, InUseMark mark, std::string name);
  static std::optional<OwnFolder> Held(const HeldFolder& holding, InUseMark mark, const std::string& name);

  HeldFolder holding_;
  HeldFolder folder_;
  InUseMark mark_;
  std::string name_;
};

}  // namespace fw
