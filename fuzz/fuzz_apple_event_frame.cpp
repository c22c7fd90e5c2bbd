// Frames of Apple events as a receiver reads them from a local socket.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/system/AppleEventFrame.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  // The format has one form per message, so whatever is taken must frame back to the same bytes.
  if (const auto message = fw::DecodeAppleEventFrame(input)) Require(fw::EncodeAppleEventFrame(*message) == input);
  return 0;
}
