// A text the execute-before program leaves on the clipboard. A reply with a message holds
// exactly the text after its prefix; a text that is none of the protocol's asks for nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzChecks.h"
#include "install/ClipboardProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const auto reply = ClipboardProtocol::Read(text);
  switch (reply.request) {
    case ClipboardProtocol::Request::Wait:
    case ClipboardProtocol::Request::None: Require(reply.message.empty()); break;
    case ClipboardProtocol::Request::Abort:
    case ClipboardProtocol::Request::Done:
      // The prefix is matched ignoring case, so it may span other bytes, but the message is
      // always the end of the text.
      Require(reply.message.size() < text.size() && text.ends_with(reply.message));
      break;
  }
  return 0;
}
