// The XML property list a bundle's "Contents/Info.plist" holds, read for its program's name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/base/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  fw::PropertyList::TopLevelString(input, "CFBundleExecutable");
  return 0;
}
