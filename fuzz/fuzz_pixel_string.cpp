// A stored pixel string as the setup data file gives it: the expansion either refuses it
// and leaves it alone, or gives a text within the limit with every group written out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "setup/PixelString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  std::string text = input;
  if (!ViewConst::PixelStringExpand(text)) {
    Require(text == input);
  } else if (input.find('[') == std::string::npos) {
    Require(text == input);
  } else {
    Require(static_cast<int64_t>(text.size()) <= ViewConst::kPixelStringLimit);
    Require(text.find('[') == std::string::npos);
  }
  return 0;
}
