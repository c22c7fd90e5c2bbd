// make-bundle DESCRIPTION OUTPUT-FOLDER: writes the bundle a description file gives and
// prints its path.
#include <iostream>

#include "tools/BundleDescription.h"
#include "tools/BundleWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-bundle DESCRIPTION OUTPUT-FOLDER\n";
    // Exit status 2 is for a wrong argument count, and 1 for a failed parse or write.
    return 2;
  }
  BundleWriter::BundleContents contents;
  BundleWriter::WrittenBundle written;
  std::string error;
  // The bundle is written only if the description parsed, and either step leaves its reason in
  // error.
  if (!BundleDescription::ParseFile(argv[1], contents, error) ||
      !BundleWriter::Write(contents, argv[2], written, error)) {
    std::cerr << "make-bundle: " << error << "\n";
    return 1;
  }
  // Warnings follow a successful write on standard error, so standard output holds only the bundle
  // path.
  for (const std::string& warning : BundleWriter::LostCharacterWarnings(contents))
    std::cerr << "make-bundle: warning: " << warning << "\n";
  std::cout << written.bundle.string() << "\n";
  return 0;
}
