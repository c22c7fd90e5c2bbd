#pragma once
#include <QImage>
#include <cstdint>
#include <stdexcept>

namespace fw {

// Thrown when a picture cannot be made (no memory for its pixels, or a size of 0 or less).
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A 32-bit picture with per-pixel colour.
class Picture {
 public:
  Picture(int64_t width, int64_t height);

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }

  void SetPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
    rows_[y * stride_ + x] = 0xFF000000u | (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
  }
  uint32_t Pixel(int x, int y) const { return rows_[y * stride_ + x]; }

  // Mode 1 draws white pixels transparent; mode 0 draws every pixel.
  void SetTransparent(int mode) { transparent_ = mode; }
  int Transparent() const { return transparent_; }

  // The picture as drawn, white made transparent in mode 1.
  QImage Drawable() const;

 private:
  QImage image_;
  uint32_t* rows_ = nullptr;
  int64_t stride_ = 0;
  int transparent_ = 0;
};

}  // namespace fw
