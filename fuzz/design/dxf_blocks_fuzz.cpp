// Property: a drawing whose section, table and block structure comes from the fuzzer (the input
// is placed between a fixed header with units and layers and a fixed entities section that
// references the blocks it may define) is read without crashing and in bounded time and memory:
// self-referencing, mutually referencing and deeply nested blocks, huge arrays, mirrored and
// degenerate placements included. Every entity has at least one segment, finite bounds and a
// resolved colour (never "by block" or "by layer"), and the skipped counts add up.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "design/dxf/dxf_loader.h"

namespace {

bool finite(const orbel::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

constexpr std::string_view kHead =
    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\n0\n70\n0\n62\n7\n0\nLAYER\n2\nA\n70\n0\n62\n-3\n0\nLAYER\n2\nB\n70\n1\n62\n2\n"
    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
constexpr std::string_view kTail =
    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nINSERT\n8\n0\n2\nA\n10\n1\n20\n2\n41\n-1\n42\n2\n50\n30\n70\n3\n71\n2\n44\n5\n45\n5\n"
    "0\nINSERT\n8\nA\n62\n0\n2\nB\n10\n0\n20\n0\n"
    "0\nLINE\n8\nB\n10\n0\n20\n0\n11\n1\n21\n1\n"
    "0\nENDSEC\n0\nEOF\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(kHead);
  text.append(reinterpret_cast<const char*>(data), size);
  text.append(kTail);
  const orbel::DxfParseResult result = orbel::DxfLoader::parseUtf8(text);
  int counted = 0;
  for (const auto& [name, count] : result.skipped) {
    if (name.empty() || count <= 0) std::abort();
    counted += count;
  }
  if (counted != result.skippedCount() || result.hiddenCount < 0) std::abort();
  for (const orbel::DxfEntity& e : result.entities) {
    if (e.path.segs().empty() || !finite(e.path.bounds())) std::abort();
    if (e.color == 0 || e.color == 256) std::abort();
  }
  return 0;
}
