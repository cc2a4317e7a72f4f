/*
 * Checks an imported drawing's size against the work area and formats sizes for display.
 */
#include "features/content/import_fit.h"

#include <algorithm>
#include <cmath>

namespace orbel {

namespace {

bool usable(QSizeF s) {
  return std::isfinite(s.width()) && std::isfinite(s.height()) && s.width() > 0 && s.height() > 0;
}

// From 100 up the value is rounded to whole numbers, below it one decimal is kept: 123.4 gives
// "123", 37.46 gives "37.5".
QString numberText(double v) {
  return std::abs(v) >= 100 ? QString::number(std::round(v), 'f', 0) : QString::number(v, 'f', 1);
}

}  // namespace

// Too large is tested first. A 20×10 drawing in a 300×200 area is too small (both sides below 30);
// its factor is min(15, 20)×0.5 = 7.5, giving a 150×75 target.
std::optional<ImportFit> ImportFit::evaluate(QSizeF size, QSizeF area) {
  if (!usable(size) || !usable(area)) return std::nullopt;
  ImportSizeIssue issue;
  if (size.width() > area.width() || size.height() > area.height()) {
    issue = ImportSizeIssue::tooLarge;
  } else if (size.width() < kSmallSideMm && size.height() < kSmallSideMm) {
    issue = ImportSizeIssue::tooSmall;
  } else {
    return std::nullopt;
  }
  const double factor = std::min(area.width() / size.width(), area.height() / size.height()) * 0.5;
  // Very small sizes can push the division past the double range, so a non-finite or non-positive
  // factor counts as no fit.
  if (!std::isfinite(factor) || factor <= 0) return std::nullopt;
  return ImportFit{issue, size, area, factor};
}

QString ImportFit::sizeText(QSizeF size) {
  return numberText(size.width()) + QStringLiteral(" × ") + numberText(size.height());
}

QString ImportFit::issueName(ImportSizeIssue issue) {
  return issue == ImportSizeIssue::tooSmall ? QStringLiteral("tooSmall") : QStringLiteral("tooLarge");
}

}  // namespace orbel
