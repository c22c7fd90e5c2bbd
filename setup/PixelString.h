#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/ui/Picture.h"

// Pictures stored as text: six upper-case hexadecimal digits (red, green, blue) per pixel,
// row by row from the top, each row from the left. Runs of one repeated digit may be written
// as a group "c[count]", which stands for the character c repeated count times.
namespace ViewConst {

// The most bytes a pixel string may hold, written out.
inline constexpr int64_t kPixelStringLimit = 50'000'000;

// The picture of `text`, which must expand to exactly width x height x 6 digits. No picture
// and no message for an empty text; when the picture cannot be built, message 39 is shown
// (left pending in GlobalsLm::gConflictType) and there is no picture.
std::shared_ptr<fw::Picture> PixelStringToPicture(int64_t width, int64_t height, std::string text);

// The work of PixelStringToPicture without the message: the picture, or none when it
// cannot be built (an empty text included).
std::shared_ptr<fw::Picture> PictureFromPixelString(int64_t width, int64_t height, std::string text);

// Replaces `s` by its expanded form; a text without "[" stays as it is. A count is the
// decimal number between the brackets truncated toward zero, and a count of 0 or less, or
// no number, drops the group's character. False, with `s` untouched, when a group has no
// character in front of its "[" or no "]", or when the result (a text without groups
// included) would pass kPixelStringLimit; the limit is checked before anything is allocated.
[[nodiscard]] bool PixelStringExpand(std::string& s);

// `n` bytes, each the low 8 bits of the code of the first character of `ch`; the empty text
// when `n` is 0 or less or `ch` is empty.
std::string FillString(std::string_view ch, int64_t n);

}  // namespace ViewConst
