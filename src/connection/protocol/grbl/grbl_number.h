#pragma once

#include <QStringView>
#include <cmath>
#include <limits>
#include <optional>

namespace orbel {

// Strict number readers for GRBL text: no surrounding spaces, nothing after the number.

// An optional "-" and decimal digits that fit an int.
inline std::optional<int> parseGrblInt(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(value);
}

// A finite decimal number; "nan", "inf" and overflowing values are not numbers.
inline std::optional<double> parseGrblDouble(QStringView text) {
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace orbel
