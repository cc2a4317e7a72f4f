#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// What a channel code and version say about a firmware bundle.
struct BundleChannel {
  bool legacy = true;  // code 0 or 255, or a version part above 10: firmware from before bundles
  QString channel;     // "debug", "preview" or "release"; empty when legacy
  int number = 0;

  bool operator==(const BundleChannel&) const = default;

  // 0 < c < 100 debug c; 100 <= c < 200 preview c - 100; 200 <= c <= 254 release c - 200.
  static BundleChannel decode(int channelCode, const RuvaVersion& version);
};

// The firmware bundle a board reports in the info word of its application entry 0:
// bits 0-7 the channel code, then major, minor and patch.
struct BundleStatus {
  int channelCode = 0;
  RuvaVersion version;

  bool operator==(const BundleStatus&) const = default;
  BundleStatus copyWith(std::optional<int> channelCode = std::nullopt,
                        std::optional<RuvaVersion> version = std::nullopt) const {
    return {channelCode.value_or(this->channelCode), version.value_or(this->version)};
  }

  static BundleStatus fromInfoWord(std::uint32_t info);
  // None without an entry 0.
  static std::optional<BundleStatus> fromAppInfo(const RuvaAppInfo& info);

  BundleChannel channel() const { return BundleChannel::decode(channelCode, version); }
  bool isLegacy() const { return channel().legacy; }

  // "旧版固件" for a legacy bundle, else formatChannelVersion of it; for log lines.
  QString display() const;
  // "BundleStatus(" + code + ", " + version text + ")"
  QString toString() const;
};

}  // namespace orbel
