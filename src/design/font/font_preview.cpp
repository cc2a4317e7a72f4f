/*
 * Bakes a short sample of text in a font into polylines with TextToPaths and memoizes them by font
 * path and sample. bake checks the cache, loads the font and its fallback through FontService, and
 * stores empty results too, so a broken font is tried only once. bakeAsync answers from the cache
 * at once, and otherwise yields one event-loop turn before baking. cache_ has no lock.
 */
#include "design/font/font_preview.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <chrono>

#include "design/font/font_service.h"
#include "design/font/text_to_paths.h"
#include "design/font/ttf_font.h"

namespace orbel {

FontPreview& FontPreview::instance() {
  // Built on first use with the FontService singleton and kept for the life of the process.
  static FontPreview preview(FontService::instance());
  return preview;
}

FontPreview::FontPreview(FontService& service) : service_(service) {}

QString FontPreview::sampleOf(const QString& text) {
  static const QRegularExpression kLineBreaks(QStringLiteral("[\r\n]"));
  // Lines split on CR or LF, so CRLF leaves an empty piece that is skipped.
  for (const QString& line : text.split(kLineBreaks)) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) continue;
    const QList<uint> codePoints = trimmed.toUcs4();
    // Code points are counted, not UTF-16 units: "Hello" is kept whole and "Abcdefg" becomes
    // "Abcdef".
    if (codePoints.size() < 7) return trimmed;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), 6);
  }
  return QStringLiteral("Ag 字");
}

std::vector<Polyline> FontPreview::bake(const QString& path, const QString& sample) {
  const QString k = key(path, sample);
  if (const auto it = cache_.find(k); it != cache_.end()) return it->second;
  std::vector<Polyline> lines;
  try {
    TextLayoutOptions options;
    options.fallback = service_.loadFallback();
    lines = TextToPaths::convert(*service_.load(path), sample, 10, 0.25, options);
  } catch (const std::exception&) {
    lines.clear();
  }
  cache_.emplace(k, lines);
  return lines;
}

QCoro::Task<std::vector<Polyline>> FontPreview::bakeAsync(QString path, QString sample) {
  if (auto hit = cached(path, sample)) co_return std::move(*hit);
  // A zero-length sleep suspends the coroutine until the event loop runs again, so the caller goes
  // on first; bake checks the cache again afterwards.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  co_return bake(path, sample);
}

std::optional<std::vector<Polyline>> FontPreview::cached(const QString& path, const QString& sample) const {
  const auto it = cache_.find(key(path, sample));
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

}  // namespace orbel
