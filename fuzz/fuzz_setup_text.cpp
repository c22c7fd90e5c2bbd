// One long text of the setup text file, plain or in the "$HTML$" form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzChecks.h"
#include "setup/SetupText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  Require(IsWellFormedUtf8(SetupText::ReadPlainOrHtmlText(input)));
  return 0;
}
