#pragma once

#include <QStringView>
#include <charconv>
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

// A finite decimal number ("-12.5", "+3", ".5", "1e3"); "nan", "inf", spaces and overflowing
// values are not numbers. Status reports carry several per line, so no locale-aware parsing.
inline std::optional<double> parseGrblDouble(QStringView text) {
  if (text.startsWith(u'+')) text = text.sliced(1);
  if (text.isEmpty() || text.size() > 64 || text.front() == u'+') return std::nullopt;
  char buffer[64];
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool allowed =
        (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
    if (!allowed) return std::nullopt;
    buffer[i] = static_cast<char>(c);
  }
  double value = 0;
  const char* end = buffer + text.size();
  const auto [ptr, ec] = std::from_chars(buffer, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace orbel
