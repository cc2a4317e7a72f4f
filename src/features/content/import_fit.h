#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

namespace orbel {

enum class ImportSizeIssue { tooSmall, tooLarge };

// The outcome of checking an imported drawing's size against the work area: what is wrong and
// the factor that makes its limiting side half the work area's.
struct ImportFit {
  // Drawings whose sides are both below this are offered an enlargement.
  static constexpr double kSmallSideMm = 30;

  ImportSizeIssue issue;
  QSizeF size;
  QSizeF workArea;
  double factor;

  QSizeF target() const { return size * factor; }

  // Nothing when a side of either size is not a finite number above 0, or the drawing is
  // neither too large nor too small.
  static std::optional<ImportFit> evaluate(QSizeF size, QSizeF area);

  // "400 × 200", "75.0 × 37.5": whole numbers from 100 up, one decimal below.
  static QString sizeText(QSizeF size);
  // "tooSmall" or "tooLarge", for the log.
  static QString issueName(ImportSizeIssue issue);

  bool operator==(const ImportFit&) const = default;
};

}  // namespace orbel
