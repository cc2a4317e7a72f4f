/*
 * Decodes the firmware bundle word from a board's application info. fromInfoWord unpacks the four
 * bytes, channel() classifies the code against the version, and display() and toString() render
 * the result for logs.
 */
#include "connection/protocol/ruva/bundle_status.h"

namespace orbel {

BundleChannel BundleChannel::decode(int c, const RuvaVersion& version) {
  BundleChannel result;
  // Codes 0 and 255, and any version part above 10, mean pre-bundle firmware, so the result stays
  // legacy with an empty channel.
  if (c <= 0 || c >= 255) return result;
  if (version.major > 10 || version.minor > 10 || version.patch > 10) return result;
  result.legacy = false;
  if (c < 100) {
    result.channel = QStringLiteral("debug");
    result.number = c;
  } else if (c < 200) {
    result.channel = QStringLiteral("preview");
    result.number = c - 100;
  } else {
    result.channel = QStringLiteral("release");
    result.number = c - 200;
  }
  return result;
}

BundleStatus BundleStatus::fromInfoWord(std::uint32_t info) {
  // Example: 0x0302011E gives channel code 30 and version 1.2.3, which decode reads as debug 30.
  return BundleStatus{static_cast<int>(info & 0xFF),
                      RuvaVersion{static_cast<int>((info >> 8) & 0xFF), static_cast<int>((info >> 16) & 0xFF),
                                  static_cast<int>((info >> 24) & 0xFF)}};
}

std::optional<BundleStatus> BundleStatus::fromAppInfo(const RuvaAppInfo& info) {
  const auto it = info.entries.find(0);
  // The bundle word is read from entry 0 alone, and other entries are ignored.
  if (it == info.entries.end()) return std::nullopt;
  return fromInfoWord(it->second.info);
}

QString BundleStatus::display() const {
  const BundleChannel decoded = channel();
  if (decoded.legacy) return QStringLiteral("旧版固件");
  return formatChannelVersion(decoded.channel, decoded.number, version);
}

QString BundleStatus::toString() const {
  return QStringLiteral("BundleStatus(") + QString::number(channelCode) + QStringLiteral(", ") +
         version.toString() + QLatin1Char(')');
}

}  // namespace orbel
