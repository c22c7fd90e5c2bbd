#pragma once
#include <optional>
#include <string>

#include "framework/files/FolderItem.h"

// What the target folder chooser gives for the folder dialog's answer.
namespace TargetFolderChoice {

struct Outcome {
  std::string folder;       // the chooser's result
  bool unwritable = false;  // the chosen folder cannot be written: the user is to be told
};

// `chosen`: the folder picked in the dialog, none when it was cancelled. A cancel gives the empty
// text when `emptyOnCancel`, else the start folder unchanged; a folder the user may not write gives
// the empty text; any other its path without one trailing "/" (so the root gives the empty text).
Outcome FromDialog(const std::optional<fw::FolderItem>& chosen, const std::string& startFolder, bool emptyOnCancel);

}  // namespace TargetFolderChoice
