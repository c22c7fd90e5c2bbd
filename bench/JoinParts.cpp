// join-parts FIRST_PART SOURCE_FOLDER/ ARCHIVE: joins a split setup's parts into ARCHIVE as
// the relocated installer does, for bench/split-join.sh. Absolute paths; a missing part fails.
#include <iostream>

#include "install/PartJoin.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: join-parts FIRST_PART SOURCE_FOLDER/ ARCHIVE\n";
    return 2;
  }
  PartJoin::Steps steps;
  steps.partWritten = [] {};
  steps.nextDiscReady = [](int64_t number) {
    std::cerr << "part " << number << " is missing\n";
    return false;
  };
  const auto outcome = PartJoin::Join(argv[1], argv[2], argv[3], true, steps, fw::Sweep::Unlocked);
  return outcome == PartJoin::Outcome::Joined ? 0 : 1;
}
