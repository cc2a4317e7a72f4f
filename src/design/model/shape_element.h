#pragma once

#include "design/geometry/vector_path.h"
#include "design/model/design_element.h"
#include "design/model/shape_type.h"

namespace orbel {

// A drawn primitive centred on its local origin. Its parameters are fixed at creation; resizing
// changes scaleX and scaleY. The outline is flattened on each request, fine enough for the
// element's current scale.
class ShapeElement final : public DesignElement {
 public:
  static constexpr ElementKind kKind = ElementKind::shape;
  static constexpr double kCornerRadius = 2.0;

  ShapeElement(ElementCommon common, ShapeType shape, double width, double height, double radius,
               double cornerRadius = kCornerRadius)
      : DesignElement(std::move(common)),
        shape_(shape),
        width_(width),
        height_(height),
        radius_(radius),
        cornerRadius_(cornerRadius) {}

  ShapeType shape() const { return shape_; }
  double width() const { return width_; }
  double height() const { return height_; }
  double radius() const { return radius_; }
  double cornerRadius() const { return cornerRadius_; }

  // The outline as a path in local coordinates.
  VectorPath localPath() const;

  ElementKind kind() const override { return kKind; }
  ElementPtr copyWith(const ElementChanges& changes) const override;
  Rect localBounds() const override;
  std::vector<Polyline> localPolylines() const override;
  QString typeName() const override;

 protected:
  bool sameKindEquals(const DesignElement& other) const override;

 private:
  ShapeType shape_;
  double width_;
  double height_;
  double radius_;
  double cornerRadius_;
};

}  // namespace orbel
