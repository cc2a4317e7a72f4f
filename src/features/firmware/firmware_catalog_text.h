#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace orbel {

// The small text forms inside the catalogue document.

// A numeric field written as a string: decimal, or hexadecimal after "0x"/"0X", spaces around
// allowed; it must fit 32 bits unsigned. Anything else is none.
std::optional<std::uint32_t> parseCatalogNumber(const QString& text);

// A channel and number as the catalogue writes them ("release", "Preview_2").
struct CatalogChannelType {
  QString channel;  // "release", "preview" or "debug"
  int number = 0;
  bool operator==(const CatalogChannelType&) const = default;

  // Number plus 0 (debug), 100 (preview) or 200 (release): the coding boards report.
  int channelCode() const;

  // Trimmed and not empty; the part before the first "_" in lower case is the channel; with
  // "_" the trimmed rest must be a non-negative decimal integer. Anything else is none.
  static std::optional<CatalogChannelType> parseStrict(const QString& text);
  // For application updates: an absent, empty or unknown channel is release 0, and a bad
  // number is 0.
  static CatalogChannelType parseLenient(const std::optional<QString>& text);
};

}  // namespace orbel
