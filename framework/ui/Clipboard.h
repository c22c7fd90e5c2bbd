#pragma once
#include <string>

namespace fw {

// The user's clipboard as plain text. Other processes of the user read and write it through
// the shared clipboard store; in a desktop session the texts written here also go to the
// desktop's clipboard, so the user can paste them.
class Clipboard {
 public:
  // Empty also when the store is not the user's alone (fw::ClipboardStore).
  std::string Text() const;
  // False when the store cannot be written or is not the user's alone: then no other process
  // of the user can be told anything through it, and nothing said there can be trusted.
  bool SetText(const std::string& text);
};

}  // namespace fw
