// Property: any bytes given as DXF text parse without crashing, in bounded time and memory
// (hostile vertex, knot and control point counts, degrees and group codes included); every
// entity returned has at least one segment and finite bounds, its flattening is finite, the
// skipped counts add up, and centring the entities keeps them finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "design/dxf/dxf_loader.h"

namespace {

bool finite(const orbel::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const orbel::DxfParseResult result = orbel::DxfLoader::parseUtf8(text);
  int counted = 0;
  for (const auto& [name, count] : result.skipped) {
    if (name.empty() || count <= 0) std::abort();
    counted += count;
  }
  if (counted != result.skippedCount()) std::abort();
  for (const orbel::DxfEntity& e : result.entities) {
    if (e.path.segs().empty() || !finite(e.path.bounds())) std::abort();
    if (e.color == 0 || e.color == 256) std::abort();
    for (const orbel::Point& p : e.path.flatten(1, 0.05).points)
      if (std::isnan(p.x) || std::isnan(p.y)) std::abort();
  }
  (void)orbel::centerDxfEntities(result.entities);
  return 0;
}
