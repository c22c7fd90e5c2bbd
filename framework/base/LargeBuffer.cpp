/*
 * Gives huge-page advice for the largest 2 MiB-aligned span inside a buffer.
 */
#include "framework/base/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace fw {

void AdviseLargeBuffer(char* buffer, size_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  // The start is rounded up and the end rounded down to a 2 MiB boundary, so only whole huge pages
  // are advised.
  const auto begin = (reinterpret_cast<uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace fw
