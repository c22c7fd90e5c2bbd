// The setup data and setup text as the reader gets them from the bundle. The first two
// bytes tell how much of the rest is the setup data, given plain and scrambled here so
// that the fuzzer's changes reach the fields as they are; the remainder is the setup text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "setup/Scrambler.h"
#include "setup/SetupFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  const size_t dataSize = (bytes[0] | (bytes[1] << 8)) % (size - 1);
  const std::string input(reinterpret_cast<const char*>(bytes) + 2, size - 2);
  InstallSettings settings;
  const bool read = SetupFiles::ParseSetupFiles(ViewConst::Encrypt(input.substr(0, dataSize)),
                                                std::string_view(input).substr(dataSize), settings);
  Require(read == (dataSize > 0));
  if (!read) Require(settings == InstallSettings());
  Require(settings.fLabels.size() <= 27);
  Require(IsWellFormedUtf8(settings.fAgreement) && IsWellFormedUtf8(settings.fInfo));
  Require(IsWellFormedUtf8(settings.fExecuteAfterName) && IsWellFormedUtf8(settings.fLogoPixelStr));
  return 0;
}
