#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "choices/PickLists.h"
#include "framework/FolderItem.h"

// Installing the archives of the picked choice and options into the target folder: where each
// archive goes, the merge of a temporary folder into a folder that exists, and the storing of
// a downloaded archive. Paths are path texts; nothing here shows anything.
namespace PickInstall {

// Where one archive goes: expanded into `expansionFolder`, and, when `mergeFolder` is not
// empty, moved from there (a temporary folder) into that existing folder.
struct Placement {
  std::string expansionFolder;
  std::string mergeFolder;
  bool IntoTemporaryFolder() const { return !mergeFolder.empty(); }
};

// The placement of an archive whose target field is `target`, for the target folder's full
// path (no trailing "/"); `suffix` ("_Choice", "_Option") names the temporary folder. A target
// equal to the target folder's name (letter case ignored) stands for the target folder itself.
Placement Place(const std::string& targetFolder, const std::string& target, std::string_view suffix);

// Whether an archive so placed stays in the installation: the real path of its expansion folder
// (as far as it exists) lies inside the real path of the target folder `targetFolder`, so that no
// link in the installation (an earlier archive may have placed one) leads the expansion, or the
// deletion before it, out of it. The temporary folder beside the target folder itself lies where
// the target folder does.
bool StaysInInstallation(const Placement& place, const std::string& targetFolder);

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

// Moves every item of the temporary folder into the merge folder, replacing a file or an empty
// folder of the same name; a folder that meets a folder with contents is merged into it the
// same way, so nothing already installed is lost. A merge folder whose real path lies outside
// the real path of the target folder `targetFolder` (reached through a link an earlier archive
// placed) takes nothing. Then deletes the temporary folder with whatever stayed in it. Gives
// the destinations that could not be made, in the order met.
std::vector<std::string> Merge(const std::string& temporaryFolder, const std::string& mergeFolder,
                               const std::string& targetFolder);

// The least size of a downloaded archive; anything shorter is an error page or nothing.
inline constexpr size_t kLeastDownloadBytes = 10000;

// Writes a downloaded archive into a new file of the user's private temporary folder, named
// after `zipName` ("x.zip", else "x-1.zip", ...), readable and writable by the user only; no item
// already there is touched. Its path text; none when `zipName` names no file (a URL ending in
// "/"), the temporary folder is not the user's alone (fw::SpecialFolder::PrivateTemporary), or
// the file could not be written.
std::optional<std::string> StoreDownloadedArchive(const std::string& archiveBytes, const std::string& zipName);

enum class DownloadOutcome { Expanded, NotExpanded, NotStored };

// Stores a downloaded archive as StoreDownloadedArchive does, expands it into `targetPath`,
// keeping what that folder holds, and deletes it. Nothing beside `targetPath` is touched.
DownloadOutcome StoreAndExpand(const std::string& archiveBytes, const std::string& zipName,
                               const std::string& targetPath);

}  // namespace PickInstall
