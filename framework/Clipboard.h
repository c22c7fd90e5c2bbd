#pragma once
#include <string>

namespace fw {

// The user's clipboard as plain text. Other processes of the user read and write it through
// the shared clipboard store; in a desktop session the texts written here also go to the
// desktop's clipboard, so the user can paste them.
class Clipboard {
 public:
  std::string Text() const;
  void SetText(const std::string& text);
};

}  // namespace fw
