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

// The process's peak resident memory in bytes, since the last reset.
uint64_t PeakMemory();
// Makes the current resident memory the peak, and returns it.
uint64_t ResetPeakMemory();

}  // namespace testsupport
