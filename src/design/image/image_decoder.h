#pragma once

#include <QByteArray>
#include <QImage>

#include "design/image/image_decode_error.h"

namespace orbel {

// Decodes a picture file from its bytes (PNG, JPEG, BMP, GIF, WebP, TIFF and whatever else Qt's
// image plugins recognise by content), applying a JPEG's orientation tag. The result is 8-bit
// ARGB (not premultiplied), the form the processor reads fastest.
class ImageDecoder {
 public:
  // Pictures whose header declares more pixels are refused before any pixel memory is taken.
  static constexpr qint64 kMaxPixels = 100'000'000;
  // Qt's own ceiling on one decode, in MiB: room for the largest accepted picture at 4 bytes a
  // pixel plus a decoder's working copy of a row band, far below what would exhaust memory.
  static constexpr int kAllocationLimitMb = 512;

  // Throws ImageDecodeError: empty input, unrecognised or broken data, or too many pixels.
  static QImage decode(const QByteArray& bytes);
};

}  // namespace orbel
