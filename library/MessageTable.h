#pragma once
#include <cstdint>
#include <string>

// The numbered message texts and the pending message (GlobalsLm::gConflictType and
// gErrorString in library/Globals.h) with the windows that show them.
namespace GlobalsLm {

// Row n of the message table: a headline, two line breaks (the current gLineBreak) and a
// body, or a single text. The empty text for a number without a row; row -1 is the fallback.
std::string MyGetString(int64_t n);

// Shows the pending message, if any, in the shared message window with one "OK" button and
// returns once it is pressed: gErrorString for code 999, otherwise the code's row (row -1
// when it has none). The pending message is left as it was.
void PoseConflictDialog();

// Shows `text` in the shared message window titled "Information Message" with one "OK"
// button; afterwards nothing is pending.
void LmPoseInfoDialog(const std::string& text);

}  // namespace GlobalsLm
