#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "choices/PickLists.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FolderItem.h"
#include "framework/files/HeldFolder.h"

// Installing the archives of the picked choice and options into the target folder: where each
// archive goes, the merge of a temporary folder into a folder that exists, and the storing of
// a downloaded archive. Paths are path texts; the installation's folders, once opened, are held
// (fw::HeldFolder) and reached through their descriptors. Nothing here shows anything.
namespace PickInstall {

// The target folder as the expansion finds it: opened once, as the expansion starts, without
// following a link and only while it is the folder the payload step left, with the folder that
// holds it. Everything below it is reached through it, never through a path text again.
struct Installation {
  std::string path;  // its path text, as the payload step left it (no trailing "/")
  std::string name;  // its name in the folder that holds it
  fw::HeldFolder holding;
  fw::HeldFolder target;
};

// The target folder at the path text `targetFolder`, only while it is the item `left` names; none
// when it cannot be opened so (nothing was noted, or it is no longer that folder).
std::optional<Installation> OpenInstallation(const std::string& targetFolder,
                                             const std::optional<fw::FileIdentity>& left);

// Where one archive goes: expanded straight into a new folder, or into a temporary folder beside the
// existing folder that receives it and then merged into that folder.
class Destination {
 public:
  // The path texts of the folder the archive is expanded into and of the folder that receives a
  // temporary folder's items ("" when the archive goes straight into its folder), for messages.
  const std::string& ExpansionFolder() const { return expansionFolder_; }
  const std::string& MergeFolder() const { return mergeFolder_; }
  bool IntoTemporaryFolder() const { return merge_.has_value(); }

  // Expands the zip archive at the path text `archivePath` into the expansion folder. A new folder is
  // made in the installation, following no link. A temporary folder is made where nothing stands
  // under its name, as an item of the installer's own (fw::OwnFolder); the leftover that a failed or
  // killed run left there (recorded as such, or left half made, which the caller's lock on the target
  // tells apart) is first removed, or, with `intoLeftover`, expanded into as it is. Anything else
  // under its name stays untouched and fails the expansion. A temporary folder whose expansion fails
  // stays, recorded. Called only while the install run holds the target's lock.
  bool Expand(const std::string& archivePath, bool intoLeftover);

  // After a successful expansion into a temporary folder: moves its items into the merge folder
  // (fw::HeldFolder::MoveContentsInto), lists it afresh, and then removes it with whatever stayed in
  // it; what cannot be removed stays, recorded, for a later expansion to remove. One that cannot be
  // listed afresh stays whole, recorded: nothing tells what is in it. The destinations that could not
  // be made, in the order met: those of the items that could not be moved; for a folder of it that
  // cannot be listed, the folder its items were to go into; those of the items still in it that the
  // merge's listing missed (the merge folder's path text, "/", the name); and the merge folder when
  // it cannot be listed afresh, unless its own listing already failed.
  std::vector<std::string> Merge();

 private:
  friend std::optional<Destination> Place(const Installation& installation, const std::string& target,
                                          std::string_view suffix);
  Destination(std::string expansionFolder, fw::HeldFolder holding, std::string name);

  std::string expansionFolder_;
  std::string mergeFolder_;
  fw::HeldFolder holding_;  // holds the temporary folder; for a new folder, the target folder
  std::string name_;        // the temporary folder's name; a new folder's path below the target folder
  std::optional<fw::HeldFolder> merge_;
  std::optional<fw::OwnFolder> temporary_;
};

// Where an archive whose target field is `target` goes in the installation; `suffix` ("_Choice",
// "_Option") names the temporary folder, which follows the receiving folder's name in the folder that
// holds it. A target equal to the target folder's name (letter case ignored) stands for the target
// folder itself, whose temporary folder lies beside it; an empty one for the target folder too, whose
// temporary folder lies inside it. None when the receiving folder lies, through a link, outside the
// target folder, or is neither a folder nor one that can be made (fw::HeldFolder::Below).
std::optional<Destination> Place(const Installation& installation, const std::string& target, std::string_view suffix);

// The bundle's Resources folder, ending in "/"; empty when the executable lies in no bundle.
std::string ResourcesPath(const std::optional<fw::FolderItem>& executable);

// The path of an archive in Resources: only the field's last path component counts.
std::string BundledArchive(const std::string& resourcesPath, const std::string& archiveField);

// The choice list's entry with the picked caption (letter case ignored); of equal captions the
// last. None when no entry has it.
std::optional<PickLists::Entry> ChosenEntry(std::string_view choices, std::string_view choice);

// The option list's entries whose captions are among the comma-separated picked captions,
// in list order.
std::vector<PickLists::Entry> PickedOptions(std::string_view options, std::string_view picked);

// Whether an option's archive field is the URL of a download ("http..." in any letter case).
bool IsDownload(std::string_view archiveField);
// The name a download is stored under: the URL's text after its last "/".
std::string DownloadName(std::string_view url);

// The least size of a downloaded archive; anything shorter is an error page or nothing.
inline constexpr size_t kLeastDownloadBytes = 10000;

// Writes a downloaded archive into a new file of the user's private temporary folder, named
// after `zipName` ("x.zip", else "x-1.zip", ...), readable and writable by the user only; no item
// already there is touched. Its path text; none when `zipName` names no file (a URL ending in
// "/"), the temporary folder is not the user's alone (fw::SpecialFolder::PrivateTemporary), or
// the file could not be written.
std::optional<std::string> StoreDownloadedArchive(const std::string& archiveBytes, const std::string& zipName);

enum class DownloadOutcome { Expanded, NotExpanded, NotStored };

// Stores a downloaded archive as StoreDownloadedArchive does, expands it into the destination,
// into a leftover temporary folder as it is (Destination::Expand), and deletes it. Nothing else
// beside the destination's folders is touched.
DownloadOutcome StoreAndExpand(const std::string& archiveBytes, const std::string& zipName, Destination& destination);

}  // namespace PickInstall
