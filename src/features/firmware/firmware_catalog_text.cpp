/*
 * Parses the small text forms of the catalogue: 32-bit numbers in decimal or hex, and channel
 * types such as "preview_2", with the channel code derived from them. The digit loops are
 * hand-written and stop as soon as the value passes a maximum, so signs, inner spaces and
 * overflowing values all fail. The strict parser rejects anything it does not understand, while
 * the lenient one falls back to release 0.
 */
#include "features/firmware/firmware_catalog_text.h"

#include <limits>

namespace orbel {

namespace {

// Channel numbers are kept small enough that the channel code cannot overflow.
constexpr qint64 kMaxChannelNumber = std::numeric_limits<int>::max() - 200;

// Only ASCII digits are accepted, and leading zeros are allowed, so "007" gives 7. The maximum is
// checked after each digit, so a very long digit string stops early instead of overflowing qint64.
std::optional<qint64> parseDecimal(const QString& text, qint64 max) {
  if (text.isEmpty()) return std::nullopt;
  qint64 value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

bool isKnownChannel(const QString& channel) {
  return channel == QLatin1String("release") || channel == QLatin1String("preview") ||
         channel == QLatin1String("debug");
}

}  // namespace

// The text is trimmed first. "0X1f" gives 31, while "0x" alone, "-1" and "4294967296" each give
// none.
std::optional<std::uint32_t> parseCatalogNumber(const QString& text) {
  const QString trimmed = text.trimmed();
  constexpr qint64 kMax = std::numeric_limits<std::uint32_t>::max();
  if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    const QString digits = trimmed.mid(2);
    if (digits.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
      int digit = -1;
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        digit = c.unicode() - '0';
      else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        digit = c.unicode() - 'a' + 10;
      else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        digit = c.unicode() - 'A' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
      // The same early stop applies as in the decimal loop: each step's value is at most the
      // 32-bit maximum, so value * 16 cannot overflow.
      if (value > kMax) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
  }
  const auto value = parseDecimal(trimmed, kMax);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Any channel other than debug or preview is coded as release, so preview_2 gives 102 and
// release_3 gives 203; kMaxChannelNumber keeps the added 200 in range of int.
int CatalogChannelType::channelCode() const {
  if (channel == QLatin1String("debug")) return number;
  if (channel == QLatin1String("preview")) return number + 100;
  return number + 200;
}

std::optional<CatalogChannelType> CatalogChannelType::parseStrict(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const qsizetype underscore = trimmed.indexOf(QLatin1Char('_'));
  // Only the first underscore splits the text, so "debug_1_2" leaves "1_2" as the number and
  // fails.
  const QString channel = (underscore < 0 ? trimmed : trimmed.left(underscore)).toLower();
  if (!isKnownChannel(channel)) return std::nullopt;
  if (underscore < 0) return CatalogChannelType{channel, 0};
  // The rest is trimmed, so "preview_ 2" gives preview 2, while "release_" fails on the empty
  // rest.
  const auto number = parseDecimal(trimmed.mid(underscore + 1).trimmed(), kMaxChannelNumber);
  if (!number) return std::nullopt;
  return CatalogChannelType{channel, static_cast<int>(*number)};
}

// For example, "foo" and "" both give release 0, and "preview_x" gives preview 0.
CatalogChannelType CatalogChannelType::parseLenient(const std::optional<QString>& text) {
  const CatalogChannelType fallback{QStringLiteral("release"), 0};
  if (!text) return fallback;
  const QString trimmed = text->trimmed();
  const qsizetype underscore = trimmed.indexOf(QLatin1Char('_'));
  const QString channel = (underscore < 0 ? trimmed : trimmed.left(underscore)).toLower();
  if (!isKnownChannel(channel)) return fallback;
  if (underscore < 0) return {channel, 0};
  const auto number = parseDecimal(trimmed.mid(underscore + 1).trimmed(), kMaxChannelNumber);
  return {channel, number ? static_cast<int>(*number) : 0};
}

}  // namespace orbel
