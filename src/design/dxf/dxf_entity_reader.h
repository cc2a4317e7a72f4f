#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "design/dxf/dxf_item.h"
#include "design/dxf/dxf_pair_reader.h"

namespace orbel {

// Reads the entity whose start pair ("0", type) was just taken from the pair reader, up to the
// next start pair, which it leaves unread. Knows the curve entities, block references and the
// types that are counted as skipped; anything else is not an entity it reads.
class DxfEntityReader {
 public:
  // splineWork: curve evaluation the file may still spend on fitting splines (shared by all
  // entities of one file).
  DxfEntityReader(DxfPairReader& in, int64_t& splineWork) : in_(in), splineWork_(splineWork) {}

  // Whether the type names an entity this reader takes (a curve, an INSERT or a skipped type).
  static bool isEntity(std::string_view type);
  // The entity; nothing when it yields no outline (degenerate, or a spline that cannot be used,
  // which is logged and then returned as skipped).
  std::optional<DxfItem> read(std::string_view type);

 private:
  std::optional<DxfPair> field();
  bool common(const DxfPair& f, DxfItem& item);
  std::optional<DxfItem> readLine();
  std::optional<DxfItem> readCircle();
  std::optional<DxfItem> readArc();
  std::optional<DxfItem> readEllipse();
  std::optional<DxfItem> readLwPolyline();
  std::optional<DxfItem> readPolyline();
  std::optional<DxfItem> readSpline();
  std::optional<DxfItem> readInsert();
  std::optional<DxfItem> finish(std::optional<VectorPath> path, DxfItem item, bool planar);
  DxfItem skippedSpline(DxfItem item, const QString& message);

  DxfPairReader& in_;
  // Extrusion z of the entity being read: negative means its plane is seen from behind, which
  // drawing programs write for mirrored arcs, circles and polylines.
  double extrusionZ_ = 1;
  int64_t& splineWork_;
};

}  // namespace orbel
