/*
 * Turns single image edits into new ImageElement values and leaves the original as it was. Each
 * setter fills only the fields it changes in an ImageElementChanges and goes through apply. apply
 * copies the element with those changes and calls withOutputFrom on the copy with the old mm per
 * pixel. contentBounds scans the image, inside any crop, for pixels darker than kWhiteFrom, and
 * trimWhiteBorder crops to that box. sourceName returns a path's last part.
 */
#include "features/image/image_edit.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "design/image/image_processor.h"

namespace orbel {

std::shared_ptr<const ImageElement> ImageEdit::apply(const ImageElement& before,
                                                     const ImageElementChanges& changes) {
  // Every setter but the no-content case of trimWhiteBorder ends here, so the mm per pixel passed
  // on comes from the element before the edit.
  return before.copyWith(changes)->withOutputFrom(before.mmPerPixel());
}

std::shared_ptr<const ImageElement> ImageEdit::setAlgorithm(const ImageElement& e, ImageAlgorithm algorithm) {
  ImageElementChanges c;
  c.algorithm = algorithm;
  return apply(e, c);
}

std::shared_ptr<const ImageElement> ImageEdit::setBrightness(const ImageElement& e, int brightness) {
  ImageElementChanges c;
  // e.g. 300 becomes 255 and -400 becomes -255.
  c.brightness = std::clamp(brightness, -255, 255);
  return apply(e, c);
}

std::shared_ptr<const ImageElement> ImageEdit::toggleMirror(const ImageElement& e) {
  ImageElementChanges c;
  c.mirrorH = !e.mirrorH();
  return apply(e, c);
}

std::shared_ptr<const ImageElement> ImageEdit::turnQuarter(const ImageElement& e) {
  ImageElementChanges c;
  // Brings any stored turn into 0 to 3, even a negative one, then adds a quarter: 3 becomes 0, and
  // -1 becomes 3 and then 0.
  c.rotate90 = (((e.rotate90() % 4) + 4) % 4 + 1) % 4;
  return apply(e, c);
}

std::shared_ptr<const ImageElement> ImageEdit::toggleInvert(const ImageElement& e) {
  ImageElementChanges c;
  c.invert = !e.invert();
  return apply(e, c);
}

// Clears mirror, turn, invert, crop and brightness; the algorithm is kept.
std::shared_ptr<const ImageElement> ImageEdit::reset(const ImageElement& e) {
  ImageElementChanges c;
  c.mirrorH = false;
  c.rotate90 = 0;
  c.invert = false;
  c.clearCrop = true;
  c.brightness = 0;
  return apply(e, c);
}

std::shared_ptr<const ImageElement> ImageEdit::applyCrop(const ImageElement& e, const Rect& r) {
  ImageElementChanges c;
  // Half a pixel of slack: on a 1000 by 800 source, 0.3, 0, 999.6, 800 counts as whole and clears
  // the crop instead of storing it.
  const bool whole = r.left <= 0.5 && r.top <= 0.5 && r.right >= e.srcW() - 0.5 && r.bottom >= e.srcH() - 0.5;
  if (whole) {
    c.clearCrop = true;
  } else {
    c.crop = r;
  }
  return apply(e, c);
}

std::optional<Rect> ImageEdit::contentBounds(const ImageElement& e) {
  const QImage& image = e.image();
  if (image.isNull()) return std::nullopt;
  QRect area(0, 0, image.width(), image.height());
  if (e.crop()) {
    const Rect& c = *e.crop();
    // Crop edges rounded to whole pixels and kept inside the image.
    const int left = std::clamp(static_cast<int>(std::lround(c.left)), 0, image.width());
    const int top = std::clamp(static_cast<int>(std::lround(c.top)), 0, image.height());
    const int right = std::clamp(static_cast<int>(std::lround(c.right)), 0, image.width());
    const int bottom = std::clamp(static_cast<int>(std::lround(c.bottom)), 0, image.height());
    // QRect's corner form is inclusive, hence the minus one on right and bottom.
    area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  }
  // An empty or inverted crop finds no content.
  if (area.isEmpty()) return std::nullopt;
  // Converted when needed so each scan line can be read as QRgb values.
  const QImage argb =
      image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  // Minimums start past the area and maximums at -1, so maxX stays -1 when no dark pixel is found.
  int minX = area.right() + 1, minY = area.bottom() + 1, maxX = -1, maxY = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      // Pixels whose gray is at or above kWhiteFrom count as border.
      if (ImageProcessor::grayOfPixel(row[x]) >= kWhiteFrom) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return std::nullopt;
  // Right and bottom are exclusive: dark pixels only at x 10 to 20 give left 10 and right 21.
  return Rect{double(minX), double(minY), double(maxX + 1), double(maxY + 1)};
}

std::shared_ptr<const ImageElement> ImageEdit::trimWhiteBorder(const ImageElement& e) {
  const std::optional<Rect> bounds = contentBounds(e);
  // With no dark pixel, the element comes back as an unchanged copy without going through apply.
  if (!bounds) return std::static_pointer_cast<const ImageElement>(e.copyWith(ElementChanges{}));
  ImageElementChanges c;
  // The bounds are in whole-image pixels, so they replace any earlier crop directly.
  c.crop = *bounds;
  return apply(e, c);
}

QString ImageEdit::sourceName(const QString& path) {
  // Backslashes become slashes and empty parts are dropped, so "a\\b/c.png" gives "c.png" and
  // "dir/" gives "dir".
  const QStringList parts =
      QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // A path with no parts, such as an empty one, gives an empty name.
  return parts.isEmpty() ? QString() : parts.last();
}

}  // namespace orbel
