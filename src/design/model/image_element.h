#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "design/image/image_adjustments.h"
#include "design/model/design_element.h"

namespace orbel {

// The arguments of ImageElement::copyWith beyond the common fields: an absent field keeps its
// value; clearCrop removes the crop whatever crop says. The picture and its path never change.
struct ImageElementChanges {
  ElementChanges common;
  std::optional<ImageAlgorithm> algorithm;
  std::optional<int> brightness;
  std::optional<double> outputWidth;
  std::optional<double> outputHeight;
  std::optional<bool> mirrorH;
  std::optional<int> rotate90;
  std::optional<bool> invert;
  std::optional<Rect> crop;
  bool clearCrop = false;
};

// A raster picture engraved at outputWidth × outputHeight mm, centred on its local origin.
// Resizing changes the output size; scaleX and scaleY stay 1. The decoded picture is shared
// between copies (QImage is implicitly shared).
class ImageElement final : public DesignElement {
 public:
  static constexpr ElementKind kKind = ElementKind::image;
  // Pixels per millimetre of a freshly imported picture.
  static constexpr double kImportMmPerPixel = 0.1;
  static constexpr int kPreviewLongSide = 400;

  ImageElement(ElementCommon common, QImage image, ImageAdjustments adjustments, double outputWidth,
               double outputHeight, QString path);

  // A picture as imported: group 0, at the origin, 10 pixels per millimetre, no adjustments.
  static std::shared_ptr<const ImageElement> imported(const QString& id, const QImage& image,
                                                      const QString& path);

  const QImage& image() const { return image_; }
  const ImageAdjustments& adjustments() const { return adjustments_; }
  ImageAlgorithm algorithm() const { return adjustments_.algorithm; }
  int brightness() const { return adjustments_.brightness; }
  double outputWidth() const { return outputWidth_; }
  double outputHeight() const { return outputHeight_; }
  bool mirrorH() const { return adjustments_.mirrorH; }
  int rotate90() const { return adjustments_.rotate90; }
  bool invert() const { return adjustments_.invert; }
  const std::optional<Rect>& crop() const { return adjustments_.crop; }
  const QString& path() const { return path_; }

  using DesignElement::copyWith;
  std::shared_ptr<const ImageElement> copyWith(const ImageElementChanges& changes) const;

  // Source size in pixels (0 without pixel data).
  int srcW() const;
  int srcH() const;
  // Pixel size after the crop (when it is valid) and the quarter turns.
  QSize workingSize() const;
  // The picture after the crop, quarter turns, mirror and inversion.
  QImage workingImage() const;
  // Output millimetres per working pixel in x and y; 0 on an axis whose working side is 0.
  Point mmPerPixel() const;
  // A copy whose output size is the working size at the given millimetres per pixel; this
  // element unchanged when either product is not a positive finite number. Keeps the engraving
  // resolution after a crop or a turn.
  std::shared_ptr<const ImageElement> withOutputFrom(Point mmPerPixel) const;
  // Grid size for previews: 400 on the longer output side, the other in proportion (1..400).
  QSize previewSampleSize() const;

  ElementKind kind() const override { return kKind; }
  ElementPtr copyWith(const ElementChanges& changes) const override;
  Rect localBounds() const override;
  std::vector<Polyline> localPolylines() const override { return {}; }
  QString typeName() const override { return QStringLiteral("图像"); }

 protected:
  bool sameKindEquals(const DesignElement& other) const override;

 private:
  QImage image_;
  ImageAdjustments adjustments_;
  double outputWidth_;
  double outputHeight_;
  QString path_;
};

}  // namespace orbel
