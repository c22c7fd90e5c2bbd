#pragma once
#include <cstdint>
#include <string>

#include "framework/ui/Window.h"
#include "library/MessageModal.h"

namespace GlobalsLm {

// Asks `text` as a yes/no question; true when the user pressed "Yes". The question passes as
// the pending custom message; afterwards nothing is pending and gErrorString keeps the text.
bool YesNoDlg(const std::string& text);

}  // namespace GlobalsLm

namespace ViewConst {

// Asks the pending-message text of `code` (gErrorString for 999, else the message-table row;
// row -1 when that is empty) in a new message window titled "Confirmation" with "Yes" as the
// default and "No" as the cancel button; true when "Yes" was pressed.
bool YesNoDialog(int64_t code);

// Fits a new, hidden message window and its controls to the length of `text` in characters:
// short one-line texts get a small window, long texts a taller one.
void MessageModalStartSize(MessageModal& window, const std::string& text);

// Shows `window` modally; returns once it has been hidden.
void ModalScriptShow(fw::Window& window);

}  // namespace ViewConst
