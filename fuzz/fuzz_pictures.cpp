// A picture as the setup data gives it: a width, a height and a pixel string. The first
// five bytes choose the size (two 16-bit numbers, and a byte that may scale them far past
// any picture, or make them negative); the rest is the pixel string. Either there is no
// picture, or it has the size asked for and every pixel the colour of its six digits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "library/TextHelpers.h"
#include "setup/PixelString.h"

namespace {

int64_t Side(const uint8_t* bytes, uint8_t scale) {
  const auto value = static_cast<int64_t>(static_cast<int16_t>(bytes[0] | (bytes[1] << 8)));
  return scale % 4 == 3 ? value << 40 : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 5) return 0;
  const int64_t width = Side(bytes, bytes[4]);
  const int64_t height = Side(bytes + 2, bytes[4] >> 2);
  const std::string text(reinterpret_cast<const char*>(bytes) + 5, size - 5);

  const auto picture = ViewConst::PictureFromPixelString(width, height, text);
  if (!picture) return 0;
  Require(picture->Width() == width && picture->Height() == height);
  std::string digits = text;
  Require(ViewConst::PixelStringExpand(digits));
  Require(static_cast<int64_t>(digits.size()) == width * height * 6);
  std::vector<char> rgb(digits.size() / 2);
  ViewConst::MemoryBlockHexToByte(digits, rgb, static_cast<int64_t>(rgb.size()));
  const auto* colour = reinterpret_cast<const uint8_t*>(rgb.data());
  for (int y = 0; y < picture->Height(); ++y) {
    for (int x = 0; x < picture->Width(); ++x, colour += 3) {
      const uint32_t expected = 0xFF000000u | (uint32_t{colour[0]} << 16) | (uint32_t{colour[1]} << 8) | colour[2];
      Require(picture->Pixel(x, y) == expected);
    }
  }
  return 0;
}
