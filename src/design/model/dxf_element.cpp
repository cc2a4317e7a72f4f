/*
 * A vector element backed by an immutable list of paths held through a shared pointer. copyWith
 * passes the same pointer on, so copies share the paths and differ only in their common fields.
 * Bounds are taken from the paths directly, while outlines are flattened on each call at the
 * element's flattening scale with the millimetre curve tolerance.
 */
#include "design/model/dxf_element.h"

#include "design/geometry/curve_tolerance.h"

namespace orbel {

DxfElement::DxfElement(ElementCommon common, std::vector<VectorPath> paths)
    : DxfElement(std::move(common), std::make_shared<const std::vector<VectorPath>>(std::move(paths))) {}

// A null pointer is replaced by an empty list, so paths_ is never null and every member can
// dereference it.
DxfElement::DxfElement(ElementCommon common, std::shared_ptr<const std::vector<VectorPath>> paths)
    : DesignElement(std::move(common)),
      paths_(paths ? std::move(paths) : std::make_shared<const std::vector<VectorPath>>()) {}

std::shared_ptr<const DxfElement> DxfElement::fromPolylines(const QString& id,
                                                            const std::vector<Polyline>& polylines) {
  std::vector<VectorPath> paths;
  paths.reserve(polylines.size());
  for (const Polyline& p : polylines) paths.push_back(VectorPath::fromPolyline(p));
  return std::make_shared<const DxfElement>(ElementCommon{id}, std::move(paths));
}

ElementPtr DxfElement::copyWith(const ElementChanges& changes) const {
  return std::make_shared<const DxfElement>(applied(common(), changes), paths_);
}

Rect DxfElement::localBounds() const {
  return unionPathBounds(*paths_);
}

std::vector<Polyline> DxfElement::localPolylines() const {
  std::vector<Polyline> out;
  out.reserve(paths_->size());
  const double scale = flatteningScale();
  for (const VectorPath& path : *paths_) {
    // Empty paths are skipped, so there may be fewer polylines than paths.
    if (path.segs().empty()) continue;
    out.push_back(path.flatten(scale, CurveTolerance::mm()));
  }
  return out;
}

bool DxfElement::sameKindEquals(const DesignElement& other) const {
  const auto& o = static_cast<const DxfElement&>(other);
  // Copies share the pointer, so pointer equality settles most comparisons without walking the
  // paths. Assumes other is a DxfElement.
  return paths_ == o.paths_ || *paths_ == *o.paths_;
}

}  // namespace orbel
