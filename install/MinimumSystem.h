#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// The minimum-system tokens of the setup ("MacOS10.13", "8GB", ...) against the machine.
namespace MinimumSystem {

// The machine's answers to the system queries; 0 for a query that failed.
struct Machine {
  int64_t memoryMB = 0;
  int64_t major = 0;
  int64_t minor = 0;
};

// Asks "ramm", then "sys1", and "sys2" only once the major version is known.
Machine QueryMachine();

// The messages of the requirements that `minOS` and `minRAM` name and the machine misses,
// the system version's first. A field names a requirement only when it equals that
// token as a whole, letter case ignored; anything else asks for nothing.
std::vector<std::string_view> UnmetRequirements(std::string_view minOS, std::string_view minRAM,
                                                const Machine& machine);

}  // namespace MinimumSystem
