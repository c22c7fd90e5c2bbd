#include "setup/PixelString.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "library/Globals.h"
#include "library/MessageTable.h"
#include "library/TextHelpers.h"
#include "library/Utf8.h"

namespace {

constexpr int64_t kPictureFailureMessage = 39;

// The leading decimal number of a group's count, truncated toward zero (so "2.9" counts 2);
// 0 for a negative or missing number. Saturates just past the limit, which is all a caller
// needs to know about a larger count.
int64_t GroupCount(std::string_view count) {
  size_t i = count.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  if (count[i] == '-') return 0;
  if (count[i] == '+') ++i;
  int64_t value = 0;
  for (; i < count.size() && count[i] >= '0' && count[i] <= '9'; ++i)
    value = std::min(value * 10 + (count[i] - '0'), ViewConst::kPixelStringLimit + 1);
  return value;
}

// Walks the groups of `s` from its first "[" at `open`, handing the text between groups to
// copy(text) and each group to fill(character, count). False at the first malformed group:
// a "[" with no character in front of it (at the start, or right after a "]") or without a
// "]" after it.
template <class Copy, class Fill>
bool WalkGroups(std::string_view s, size_t open, Copy copy, Fill fill) {
  if (open == 0) return false;
  copy(s.substr(0, open - 1));
  for (;;) {
    const size_t close = s.find(']', open + 1);
    if (close == std::string_view::npos) return false;
    fill(s[open - 1], GroupCount(s.substr(open + 1, close - open - 1)));
    open = s.find('[', close + 1);
    if (open == std::string_view::npos) {
      copy(s.substr(close + 1));
      return true;
    }
    if (open == close + 1) return false;
    copy(s.substr(close + 1, open - close - 2));
  }
}

// Exactly width x height x 6 digits, without forming a product that could overflow.
bool HoldsEveryPixel(size_t digits, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || digits % 6 != 0) return false;
  const size_t pixels = digits / 6;
  const auto columns = static_cast<uint64_t>(width);
  return pixels % columns == 0 && pixels / columns == static_cast<uint64_t>(height);
}

}  // namespace

namespace ViewConst {

std::shared_ptr<fw::Picture> PictureFromPixelString(int64_t width, int64_t height, std::string digits) {
  if (!PixelStringExpand(digits) || !HoldsEveryPixel(digits.size(), width, height)) return nullptr;
  try {
    auto picture = std::make_shared<fw::Picture>(width, height);
    const int64_t pixels = width * height;
    std::vector<char> rgb(static_cast<size_t>(pixels) * 3);
    MemoryBlockHexToByte(digits, rgb, pixels * 3);
    const auto* colour = reinterpret_cast<const uint8_t*>(rgb.data());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, colour += 3) picture->SetPixel(x, y, colour[0], colour[1], colour[2]);
    return picture;
  } catch (const std::exception&) {
    // No memory for the picture or its colours, or a size the framework refuses.
    return nullptr;
  }
}

std::shared_ptr<fw::Picture> PixelStringToPicture(int64_t width, int64_t height, std::string text) {
  if (text.empty()) return nullptr;
  auto picture = PictureFromPixelString(width, height, std::move(text));
  if (!picture) {
    GlobalsLm::gConflictType = kPictureFailureMessage;
    GlobalsLm::PoseConflictDialog();
  }
  return picture;
}

bool PixelStringExpand(std::string& s) {
  const size_t open = s.find('[');
  if (open == std::string::npos) return static_cast<int64_t>(s.size()) <= kPixelStringLimit;

  // Measure first, so that no count, however large, allocates past the limit.
  int64_t length = 0;
  const auto measure = [&length](int64_t more) { length = std::min(length + more, kPixelStringLimit + 1); };
  const bool wellFormed = WalkGroups(
      s, open, [&](std::string_view text) { measure(static_cast<int64_t>(text.size())); },
      [&](char, int64_t count) { measure(count); });
  if (!wellFormed || length > kPixelStringLimit) return false;

  std::string expanded;
  expanded.reserve(static_cast<size_t>(length));
  WalkGroups(
      s, open, [&expanded](std::string_view text) { expanded.append(text); },
      [&expanded](char c, int64_t count) { expanded.append(static_cast<size_t>(count), c); });
  s = std::move(expanded);
  return true;
}

std::string FillString(std::string_view ch, int64_t n) {
  if (n <= 0 || ch.empty()) return "";
  size_t pos = 0;
  const char32_t code = utf8::Next(ch, pos);
  return std::string(static_cast<size_t>(n), static_cast<char>(code & 0xFF));
}

}  // namespace ViewConst
