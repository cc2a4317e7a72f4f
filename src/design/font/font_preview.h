#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "design/model/polyline.h"

namespace orbel {

class FontService;

// Short samples of a text baked in a font for the font list of the text dialog, cached for the
// life of the process.
class FontPreview {
 public:
  static FontPreview& instance();
  explicit FontPreview(FontService& service);

  // The first non-blank line, trimmed and cut to 6 code points when it has 7 or more; "Ag 字"
  // when there is none.
  static QString sampleOf(const QString& text);

  // The sample at 10 mm with tolerance 0.25 mm and the first fallback font; empty when the font
  // cannot be loaded. Cached, failures too.
  std::vector<Polyline> bake(const QString& path, const QString& sample);
  // The same on a later turn of the event loop; at once when cached.
  QCoro::Task<std::vector<Polyline>> bakeAsync(QString path, QString sample);
  std::optional<std::vector<Polyline>> cached(const QString& path, const QString& sample) const;

 private:
  static QString key(const QString& path, const QString& sample) { return path + QChar(0) + sample; }

  FontService& service_;
  std::map<QString, std::vector<Polyline>> cache_;
};

}  // namespace orbel
