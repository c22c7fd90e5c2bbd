/*
 * Collects a response body in one of two stores: a string reserved to the announced length, or an
 * anonymous mapping that grows when no length is known or the reservation failed. Room hands out
 * space, Commit records how much was filled, Take turns either store into one string, and Release
 * frees both. Expect only acts before the first byte.
 */
#include "framework/net/ResponseBody.h"

#include <sys/mman.h>

#include <algorithm>
#include <exception>
#include <new>

#include "framework/base/LargeBuffer.h"

namespace fw {

void ResponseBody::Expect(int64_t length) {
  // Bytes already arrived stay in the store they are in; resetting would lose them.
  if (Size() > 0) return;
  reserved_ = false;
  std::string().swap(text_);
  if (length < 0) return;
  try {
    text_.reserve(static_cast<size_t>(length));
  } catch (const std::exception&) {
    // A length too large to reserve is no failure: reserved_ stays false, so Room uses the
    // mapping.
    return;
  }
  reserved_ = true;
  // Filling a large body costs mostly page faults; huge pages take 512 times fewer.
  AdviseLargeBuffer(text_.data(), text_.capacity());
}

char* ResponseBody::Room(size_t count) {
  if (reserved_) {
    const size_t held = text_.size();
    text_.resize(held + count);
    return text_.data() + held;
  }
  if (mapped_ + count > capacity_) Grow(mapped_ + count);
  return mapping_ + mapped_;
}

void ResponseBody::Commit(char* room, size_t count) {
  if (reserved_) {
    // The offset of `room` plus what was read trims the unfilled tail: Room(100) after 50 bytes,
    // with 30 read, leaves 80.
    text_.resize(static_cast<size_t>(room - text_.data()) + count);
  } else {
    mapped_ += count;
  }
}

std::string ResponseBody::Take() {
  if (!mapping_) return std::move(text_);
  std::string text;
  text.reserve(mapped_);
  AdviseLargeBuffer(text.data(), text.capacity());
  constexpr size_t kSlice = size_t{8} << 20;
  for (size_t done = 0; done < mapped_; done += kSlice) {
    const size_t slice = std::min(kSlice, capacity_ - done);
    text.append(mapping_ + done, std::min(slice, mapped_ - done));
    ::munmap(mapping_ + done, slice);
  }
  // The loop unmapped whole slices up to mapped_ rounded up to kSlice; what lies beyond goes here.
  const size_t unmapped = (mapped_ + kSlice - 1) / kSlice * kSlice;
  if (unmapped < capacity_) ::munmap(mapping_ + unmapped, capacity_ - unmapped);
  mapping_ = nullptr;
  mapped_ = capacity_ = 0;
  return text;
}

void ResponseBody::Release() {
  if (mapping_) ::munmap(mapping_, capacity_);
  mapping_ = nullptr;
  mapped_ = capacity_ = 0;
  reserved_ = false;
  std::string().swap(text_);
}

void ResponseBody::Grow(size_t needed) {
  constexpr size_t kPage = 4096;
  // 1 MiB first, then doubling, at least `needed`, in whole pages: 1 MiB held and 1 MiB plus 10
  // needed gives 2 MiB.
  size_t capacity = std::max<size_t>(capacity_ ? capacity_ * 2 : size_t{1} << 20, needed);
  capacity = (capacity + kPage - 1) / kPage * kPage;
  void* grown = mapping_ ? ::mremap(mapping_, capacity_, capacity, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  mapping_ = static_cast<char*>(grown);
  capacity_ = capacity;
  // The advice covers the whole mapping: advice on a part of it would split it in two, and
  // mremap refuses (EFAULT) to grow a range that is no longer one mapping.
  ::madvise(mapping_, capacity_, MADV_HUGEPAGE);
}

}  // namespace fw
