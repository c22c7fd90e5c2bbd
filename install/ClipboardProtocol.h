#pragma once
#include <string>
#include <string_view>

// The texts the execute-before program puts on the clipboard for the installer.
namespace ClipboardProtocol {

enum class Request {
  Wait,   // "VornelWait": look again later
  Abort,  // "VornelAbort:" and a message: stop the installation
  Done,   // "VornelDone:" and a message: go on
  None,   // any other text: not part of the protocol, go on
};

struct Reply {
  Request request = Request::None;
  std::string message;  // the text after the prefix of an abort or done; may be empty
};

// What a clipboard text asks for, letter case ignored: the wait text as a whole, the
// abort and done texts as prefixes.
Reply Read(std::string_view text);

}  // namespace ClipboardProtocol
