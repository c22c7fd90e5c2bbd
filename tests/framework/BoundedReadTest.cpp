#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/UniqueFd.h"
#include "framework/files/BoundedRead.h"

namespace {

// A file that holds more when it is read than its length said when it was looked at, as one that
// grows meanwhile does (a file of /proc claims no length and holds its text): read whole within the
// bound, and refused once it is longer than the bound, by one byte or by many.
TEST(ReadWithin, AFileThatGrowsWhileItIsReadIsHeldToTheBound) {
  const char* path = "/proc/self/cmdline";
  std::ifstream stream(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  ASSERT_GE(text.size(), 2u);
  const fw::UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
  struct stat info {};
  ASSERT_EQ(::fstat(file.Get(), &info), 0);
  ASSERT_TRUE(S_ISREG(info.st_mode));
  ASSERT_EQ(info.st_size, 0) << "the file must claim less than it holds";
  struct Case {
    size_t bound;
    std::optional<std::string> read;
  };
  const std::vector<Case> cases = {
      {text.size() + 100, text},
      {text.size(), text},
      {text.size() - 1, std::nullopt},
      {1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    EXPECT_EQ(fw::ReadWithin(file.Get(), c.bound), c.read);
  }
}

}  // namespace
