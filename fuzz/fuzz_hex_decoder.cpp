// Hexadecimal digit pairs of UTF-16 code units, as the setup text's "$HTML$" form holds them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzChecks.h"
#include "library/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  Require(IsWellFormedUtf8(ViewConst::UnicodeFromHex(input, true)));
  Require(ViewConst::UnicodeFromHex(input, false) == input);

  // A target shorter than asked for must not be overrun.
  std::string target(size / 4, '\0');
  ViewConst::MemoryBlockHexToByte(input, target, static_cast<int64_t>(size));
  return 0;
}
