/*
 * Implements parsing, membership tests and the text form of the two board filters a bundle
 * carries: a closed range of hardware versions and a list of closed ranges of model codes. Both
 * parsers accept a single value as a range of one and swap reversed bounds. Model codes go through
 * parseCatalogNumber, so decimal and 0x forms both work.
 */
#include "features/firmware/firmware_catalog_ranges.h"

#include <QStringList>
#include <algorithm>

#include "features/firmware/firmware_catalog_text.h"

namespace orbel {

namespace {

// For example, 26 becomes "0x1A".
QString hexCode(std::uint32_t code) {
  return QStringLiteral("0x") + QString::number(code, 16).toUpper();
}

}  // namespace

QString FirmwareVersionRange::toString() const {
  return lowest.toString() + QStringLiteral(" ~ ") + highest.toString();
}

std::optional<FirmwareVersionRange> FirmwareVersionRange::parse(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('~'));
  // More than one "~" makes the text invalid; "2.0~1.0" becomes the range 1.0 to 2.0 after the
  // swap below.
  if (parts.size() > 2) return std::nullopt;
  const auto first = RuvaVersion::tryParse(parts.front());
  if (!first) return std::nullopt;
  if (parts.size() == 1) return FirmwareVersionRange{*first, *first};
  const auto second = RuvaVersion::tryParse(parts.back());
  if (!second) return std::nullopt;
  return FirmwareVersionRange{std::min(*first, *second), std::max(*first, *second)};
}

bool FirmwareModelSet::contains(std::uint32_t code) const {
  // True when any range holds the code, both ends included.
  return std::any_of(ranges.begin(), ranges.end(),
                     [code](const auto& range) { return range.first <= code && code <= range.second; });
}

QString FirmwareModelSet::toString() const {
  QStringList items;
  for (const auto& [low, high] : ranges) {
    items << (low == high ? hexCode(low) : hexCode(low) + QLatin1Char('~') + hexCode(high));
  }
  return items.join(QStringLiteral(", "));
}

std::optional<FirmwareModelSet> FirmwareModelSet::parse(const QString& text) {
  FirmwareModelSet set;
  // For example, "0x10~0x0A, 5" gives the ranges (10, 16) and (5, 5).
  for (const QString& rawItem : text.split(QLatin1Char(','))) {
    const QString item = rawItem.trimmed();
    if (item.isEmpty()) continue;
    const QStringList bounds = item.split(QLatin1Char('~'));
    if (bounds.size() > 2) return std::nullopt;
    const auto low = parseCatalogNumber(bounds.front());
    if (!low) return std::nullopt;
    if (bounds.size() == 1) {
      set.ranges.emplace_back(*low, *low);
      continue;
    }
    const auto high = parseCatalogNumber(bounds.back());
    if (!high) return std::nullopt;
    set.ranges.emplace_back(std::min(*low, *high), std::max(*low, *high));
  }
  // Text with no items, such as "" or " , ", is invalid rather than an empty set.
  if (set.ranges.empty()) return std::nullopt;
  return set;
}

}  // namespace orbel
