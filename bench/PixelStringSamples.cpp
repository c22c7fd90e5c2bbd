/*
 * Builds sample stored pixel strings. Each pixel is written as six hex digits, and Compress then
 * rewrites every run of four or more equal digits as the digit followed by the run length in
 * brackets.
 */
#include "bench/PixelStringSamples.h"

#include <cstdio>

namespace benchsamples {
namespace {

// Writes runs of four or more equal digits as groups, as the installer builder does.
std::string Compress(const std::string& digits) {
  std::string stored;
  for (size_t i = 0; i < digits.size();) {
    size_t end = i;
    while (end < digits.size() && digits[end] == digits[i]) ++end;
    // Example: "AAAAAB" gives a run of five, stored as "A[5]", and the lone B stays "B". A run of
    // four becomes "A[4]", which is also four characters, so grouping never makes the text longer.
    const size_t run = end - i;
    if (run >= 4) {
      stored += digits[i];
      stored += '[';
      stored += std::to_string(run);
      stored += ']';
    } else {
      stored.append(run, digits[i]);
    }
    i = end;
  }
  return stored;
}

}  // namespace

std::string BackgroundPixelString(int64_t width, int64_t height) {
  std::string digits;
  digits.reserve(static_cast<size_t>(width * height * 6));
  // Six digits and the terminating zero fit in eight bytes.
  char pixel[8];
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      const bool flat = y < height / 2;
      // Because x < width, x*255/width runs from 0 to 254, so it always takes two hex digits. The
      // blue value is reduced modulo 256 for the same reason.
      const unsigned red = flat ? 0xFF : static_cast<unsigned>(x * 255 / width);
      const unsigned green = flat ? 0xFF : static_cast<unsigned>(y * 255 / height);
      const unsigned blue = flat ? 0xFF : static_cast<unsigned>((x + y) % 256);
      std::snprintf(pixel, sizeof pixel, "%02X%02X%02X", red, green, blue);
      digits += pixel;
    }
  }
  return Compress(digits);
}

}  // namespace benchsamples
