/*
 * Converts between selection bounds and the four typed texts. textsFor formats X, Y, W and H with
 * one decimal. read parses them back and falls back to the current bounds one field at a time.
 * Under the aspect lock, read also derives the unedited side from the edited one.
 */
#include "features/home/geometry_entry.h"

#include <cmath>

namespace orbel {

namespace {

std::optional<double> number(const QString& text) {
  bool ok = false;
  // A comma is taken as the decimal point, so " 12,5" reads as 12.5.
  const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

std::array<QString, 4> GeometryEntry::textsFor(const Rect& b) {
  return {QString::number(b.left, 'f', 1), QString::number(b.top, 'f', 1), QString::number(b.width(), 'f', 1),
          QString::number(b.height(), 'f', 1)};
}

GeometryEntry::Placement GeometryEntry::read(const Rect& b, const std::array<QString, 4>& texts, Field edited,
                                             bool locked) {
  double x = number(texts[0]).value_or(b.left);
  double y = number(texts[1]).value_or(b.top);
  double w = number(texts[2]).value_or(b.width());
  double h = number(texts[3]).value_or(b.height());
  if (locked && b.width() > 0 && b.height() > 0) {
    const double aspect = b.width() / b.height();
    // For example, bounds of 40×20 give an aspect of 2, so typing W 60 yields H 30, and typing H
    // 10 yields W 20.
    if (edited == Field::w) h = w / aspect;
    if (edited == Field::h) w = aspect * h;
  }
  // These checks run after the lock, so a derived side that comes out non-positive or infinite
  // also falls back to the current size.
  if (!std::isfinite(w) || w <= 0) w = b.width();
  if (!std::isfinite(h) || h <= 0) h = b.height();
  if (!std::isfinite(x)) x = b.left;
  if (!std::isfinite(y)) y = b.top;
  return {{x, y}, w, h};
}

}  // namespace orbel
