// Property: any bytes given as an SVG document are read without crashing and in bounded time
// and memory (entity bombs, deep nesting, `use` references that loop or multiply, huge or
// nonsense numbers included); a refused document gives no outlines; every outline returned has
// at least one segment, finite bounds and a finite flattening, and its colour carries the RGB
// mark.
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "design/svg/svg_loader.h"

namespace {

bool finite(const orbel::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The SVG module reports every odd attribute; at fuzzing speed that is only noise.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.svg*=false"));
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const orbel::SvgParseResult result = orbel::SvgLoader::parse(bytes);
  if (result.refusal && (!result.entities.empty() || !result.notImported.empty())) std::abort();
  for (const orbel::DxfEntity& e : result.entities) {
    if (e.path.segs().empty() || !finite(e.path.bounds())) std::abort();
    if (!orbel::DxfEntity::isRgb(e.color)) std::abort();
    for (const orbel::Point& p : e.path.flatten(1, 0.05).points)
      if (std::isnan(p.x) || std::isnan(p.y)) std::abort();
  }
  return 0;
}
