/*
 * Turns the folder dialog's answer into the target folder chooser's outcome.
 */
#include "install/TargetFolderChoice.h"

#include "library/PathTexts.h"

namespace TargetFolderChoice {

Outcome FromDialog(const std::optional<fw::FolderItem>& chosen, const std::string& startFolder, bool emptyOnCancel) {
  if (!chosen) return {emptyOnCancel ? std::string() : startFolder};
  // Empty text alone could mean a cancel, so the flag tells the caller to warn instead.
  if (!chosen->IsWriteable()) return {std::string(), true};
  std::string path = ViewConst::MyAbsolutePath(chosen);
  ViewConst::DropTrailingPathSeparator(path);
  return {path};
}

}  // namespace TargetFolderChoice
