// The two minimum-system fields of the setup text against a machine. The first three
// bytes give the memory (in steps of 250 MB) and the major and minor system version; the
// rest is the system-version field, then after the first NUL byte the memory field. A
// field asks for something only when it is one of the tokens, letter case ignored.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzChecks.h"
#include "install/MinimumSystem.h"
#include "library/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 3) return 0;
  const MinimumSystem::Machine machine{int64_t{bytes[0]} * 250, bytes[1] % 16, bytes[2] % 16};
  const std::string_view rest(reinterpret_cast<const char*>(bytes) + 3, size - 3);
  const size_t nul = rest.find('\0');
  const std::string_view minOS = rest.substr(0, nul);
  const std::string_view minRAM = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  const auto messages = MinimumSystem::UnmetRequirements(minOS, minRAM, machine);
  Require(messages.size() <= 2);
  // Every token is ten characters or fewer; a longer field can name none.
  if (utf8::Length(minOS) > 10 && utf8::Length(minRAM) > 10) Require(messages.empty());
  for (const auto message : messages)
    Require(message.ends_with(" or later is required.") || message.ends_with(" RAM is required."));
  return 0;
}
