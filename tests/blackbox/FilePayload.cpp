// file-payload DATA2 NAME FILE: writes DATA2 as a bundle's payload is stored (a scrambled zip archive)
// holding one file, NAME, with FILE's bytes, mode 0755: a product that is a single file, which the bundle
// writer, taking a folder, does not make.
#include <cstdio>
#include <exception>
#include <string>

#include "setup/Scrambler.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: file-payload DATA2 NAME FILE\n");
    return 2;
  }
  try {
    const testsupport::TempFolder temp;
    const auto archive = temp.Path() / "payload.zip";
    testsupport::WriteZip(archive, {{argv[2], testsupport::ZipEntry::File, testsupport::ReadFile(argv[3]), 0755}});
    testsupport::WriteBytes(argv[1], ViewConst::Encrypt(testsupport::ReadFile(archive)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "file-payload: %s\n", e.what());
    return 1;
  }
  return 0;
}
