// damage-zip ARCHIVE ENTRY flip|crc [scrambled]: damages one file entry of a zip archive in place
// so that only reading its data finds it (tests/support/FileFixtures.h says how); "scrambled" for
// an archive stored as the payload "Data2" is.
#include <cstdio>
#include <exception>
#include <string>

#include "setup/Scrambler.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  const std::string how = argc > 3 ? argv[3] : "";
  const bool scrambled = argc > 4 && std::string(argv[4]) == "scrambled";
  if (argc < 4 || argc > 5 || (how != "flip" && how != "crc") || (argc == 5 && !scrambled)) {
    std::fprintf(stderr, "usage: damage-zip ARCHIVE ENTRY flip|crc [scrambled]\n");
    return 2;
  }
  try {
    std::string bytes = testsupport::ReadFile(argv[1]);
    if (scrambled) ViewConst::DecryptStr(bytes);
    testsupport::DamageZipEntry(
        bytes, argv[2], how == "flip" ? testsupport::ZipDamage::FlippedDataBit : testsupport::ZipDamage::ChangedCrc);
    testsupport::WriteBytes(argv[1], scrambled ? ViewConst::Encrypt(bytes) : bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "damage-zip: %s\n", e.what());
    return 1;
  }
  return 0;
}
