#include "core/settings/settings_number_text.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace orbel {

QString formatFieldNumber(double value) {
  if (!std::isfinite(value)) return QString();
  const double rounded = std::round(value * 100.0) / 100.0;
  if (rounded == std::trunc(rounded)) {
    // "-0" reads as a fault on a machine position.
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 0);
  }
  return QString::number(value, 'f', 2);
}

QString formatShortNumber(double value) {
  if (!std::isfinite(value)) return QString();
  QString text = QString::number(value, 'f', 3);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

std::optional<double> parseTypedNumber(const QString& text) {
  // No grouping separators: "1,5" is one and a half, as many keyboards type the decimal comma.
  static const QRegularExpression kNumber(
      QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > 64) return std::nullopt;
  QString word = trimmed.toLower();
  const bool negative = word.startsWith(QLatin1Char('-'));
  if (negative || word.startsWith(QLatin1Char('+'))) word.remove(0, 1);
  if (word == QLatin1String("inf") || word == QLatin1String("infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (word == QLatin1String("nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!kNumber.match(trimmed).hasMatch()) return std::nullopt;
  // Written out in full ("-0.5", "3.0") so the conversion never meets a bare point.
  QString normal = trimmed.toLower();
  normal.replace(QLatin1Char(','), QLatin1Char('.'));
  const qsizetype digitsStart =
      (normal.startsWith(QLatin1Char('-')) || normal.startsWith(QLatin1Char('+'))) ? 1 : 0;
  if (normal.at(digitsStart) == QLatin1Char('.')) normal.insert(digitsStart, QLatin1Char('0'));
  const qsizetype exponent = normal.indexOf(QLatin1Char('e'));
  const qsizetype mantissaEnd = exponent < 0 ? normal.size() : exponent;
  if (normal.at(mantissaEnd - 1) == QLatin1Char('.')) normal.insert(mantissaEnd, QLatin1Char('0'));
  bool ok = false;
  const double value = normal.toDouble(&ok);
  if (!ok) {
    if (exponent < 0) return std::nullopt;
    // Matched, yet out of the range of a double: an exponent too large is infinite, too small is
    // zero, like a literal in source code.
    if (normal.at(exponent + 1) == QLatin1Char('-')) return 0.0;
    return normal.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::infinity();
  }
  return value;
}

}  // namespace orbel
