/*
 * Moves imported entities so the centre of the united bounds of their non-empty paths lands on the
 * origin; colours are copied unchanged.
 */
#include "design/dxf/dxf_entity.h"

namespace orbel {

std::vector<DxfEntity> centerDxfEntities(std::span<const DxfEntity> entities) {
  bool any = false;
  Rect bounds;
  for (const DxfEntity& e : entities) {
    // Paths without segments are left out of the bounds, but they are still translated.
    if (e.path.segs().empty()) continue;
    bounds = any ? bounds.united(e.path.bounds()) : e.path.bounds();
    any = true;
  }
  std::vector<DxfEntity> out(entities.begin(), entities.end());
  if (!any) return out;
  const Point offset = -bounds.center();
  for (DxfEntity& e : out) e.path = e.path.translated(offset);
  return out;
}

}  // namespace orbel
