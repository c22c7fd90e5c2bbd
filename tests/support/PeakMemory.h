#pragma once
#include <cstdint>

namespace testsupport {

// The sanitizers' own memory would be counted: memory is measured only without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMeasuresMemory = false;
#else
inline constexpr bool kMeasuresMemory = true;
#endif

inline constexpr uint64_t kMiB = uint64_t{1} << 20;

// Makes the current resident memory the peak, and returns it.
uint64_t ResetPeakMemory();
// How far the peak has risen above `before`, a reading of ResetPeakMemory. The system brings the
// peak up to date only now and then, so a reading may lie below one taken at the reset (memory
// taken and given back between two updates): that is no rise.
uint64_t PeakMemoryRise(uint64_t before);

}  // namespace testsupport
