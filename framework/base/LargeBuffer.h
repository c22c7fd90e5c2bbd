#pragma once
#include <cstddef>

namespace fw {

// Asks the system to back the whole pages of a large fresh buffer with huge pages, so that
// filling hundreds of megabytes (a setup file, its conversion) costs a few hundred page
// faults instead of tens of thousands. Only advice: nothing changes when it is not taken.
void AdviseLargeBuffer(char* buffer, size_t size);

}  // namespace fw
