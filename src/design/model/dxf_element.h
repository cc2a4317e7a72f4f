#pragma once

#include <memory>
#include <vector>

#include "design/geometry/vector_path.h"
#include "design/model/design_element.h"

namespace orbel {

// A vector drawing: imported DXF entities, or lines drawn on the canvas. The paths are shared
// between copies of the element.
class DxfElement final : public DesignElement {
 public:
  static constexpr ElementKind kKind = ElementKind::dxf;

  DxfElement(ElementCommon common, std::vector<VectorPath> paths);
  DxfElement(ElementCommon common, std::shared_ptr<const std::vector<VectorPath>> paths);

  // Straight-segment paths from the polylines, group 0, at the origin, scale 1.
  static std::shared_ptr<const DxfElement> fromPolylines(const QString& id,
                                                         const std::vector<Polyline>& polylines);

  const std::vector<VectorPath>& paths() const { return *paths_; }

  ElementKind kind() const override { return kKind; }
  ElementPtr copyWith(const ElementChanges& changes) const override;
  Rect localBounds() const override;
  std::vector<Polyline> localPolylines() const override;
  QString typeName() const override { return QStringLiteral("矢量"); }

 protected:
  bool sameKindEquals(const DesignElement& other) const override;

 private:
  std::shared_ptr<const std::vector<VectorPath>> paths_;
};

}  // namespace orbel
