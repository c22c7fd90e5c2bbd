// A body of unknown length holds whatever arrives, however the arrivals happen to be cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/net/ResponseBody.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Receives the arrivals of `sizes` bytes, each of its own letter, and hands the body over.
std::string Receive(fw::ResponseBody& body, const std::vector<size_t>& sizes) {
  char letter = 'a';
  for (const size_t size : sizes) {
    char* room = body.Room(size);
    std::memset(room, letter++, size);
    body.Commit(room, size);
  }
  return body.Take();
}

std::string Expected(const std::vector<size_t>& sizes) {
  std::string text;
  char letter = 'a';
  for (const size_t size : sizes) text.append(size, letter++);
  return text;
}

TEST(ResponseBody, HoldsEveryArrivalWhateverItsSize) {
  const std::vector<std::vector<size_t>> cases = {
      {100, 200, 300},
      {kMiB, kMiB, kMiB, kMiB, 1},
      // An arrival past twice the room: the mapping takes an odd size, part of it advised for huge
      // pages, and must still grow.
      {kMiB, 4 * kMiB, 6 * kMiB, 1},
      {kMiB + 1, 3 * kMiB + 5, 9 * kMiB + 7, 17 * kMiB + 3},
  };
  for (const auto& sizes : cases) {
    SCOPED_TRACE(testing::PrintToString(sizes));
    fw::ResponseBody body;
    body.Expect(-1);
    std::string received;
    ASSERT_NO_THROW(received = Receive(body, sizes));
    EXPECT_TRUE(received == Expected(sizes)) << received.size() << " bytes";
    EXPECT_EQ(body.Size(), 0u);
  }
}

TEST(ResponseBody, AnAnnouncedLengthIsHeldInPlace) {
  const std::vector<size_t> sizes = {kMiB, 2 * kMiB + 3};
  fw::ResponseBody body;
  body.Expect(3 * kMiB + 3);
  EXPECT_EQ(Receive(body, sizes), Expected(sizes));
}

}  // namespace
