// scramble-file PATH encrypt|decrypt: scrambles or unscrambles the file at the absolute
// PATH in place.
#include <iostream>
#include <string>

#include "setup/Scrambler.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "encrypt" && mode != "decrypt") {
    std::cerr << "usage: scramble-file PATH encrypt|decrypt\n";
    return 2;
  }
  ViewConst::EncryptDecryptFileEnd(argv[1], mode == "encrypt");
  return 0;
}
