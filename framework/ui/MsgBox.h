#pragma once
#include <string>

namespace fw {

// A modal message box with the text and one OK button (Return and Escape press it).
void MsgBox(const std::string& text);

}  // namespace fw
