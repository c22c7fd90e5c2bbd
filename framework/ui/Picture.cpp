/*
 * Holds an ARGB32 image that starts opaque black, with a raw pointer to its rows for direct pixel
 * reads and writes. Drawable hands back the image itself, or in mode 1 a copy with opaque white
 * cleared to transparent.
 */
#include "framework/ui/Picture.h"

namespace fw {

Picture::Picture(int64_t width, int64_t height) {
  constexpr int64_t kMaxSide = 32767;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    throw PictureError("picture size out of range");
  image_ = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (image_.isNull()) throw PictureError("no memory for the picture");
  image_.fill(0xFF000000u);
  rows_ = reinterpret_cast<uint32_t*>(image_.bits());
  stride_ = image_.bytesPerLine() / 4;
}

QImage Picture::Drawable() const {
  if (transparent_ != 1) return image_;
  QImage copy = image_.copy();
  auto* px = reinterpret_cast<uint32_t*>(copy.bits());
  // Rows are counted by stride, so any padding words at a row's end are scanned too.
  const int64_t count = int64_t{copy.bytesPerLine() / 4} * copy.height();
  for (int64_t i = 0; i < count; ++i)
    if (px[i] == 0xFFFFFFFFu) px[i] = 0;
  return copy;
}

}  // namespace fw
