#pragma once

#include <QString>
#include <compare>
#include <optional>

namespace orbel {

// A firmware, bundle or application version: three non-negative integers.
struct RuvaVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;

  auto operator<=>(const RuvaVersion&) const = default;
  bool operator==(const RuvaVersion&) const = default;

  // "v" + major + "." + minor + "." + patch
  QString toString() const;

  // Trimmed; one leading "v"/"V" removed; parts split at "." and trimmed, each a non-negative
  // decimal integer; a missing minor or patch is 0; parts after the third are ignored.
  static std::optional<RuvaVersion> tryParse(const std::optional<QString>& text);
};

// The Chinese channel names used in log lines: "正式版", "预览版", "调试版"; others unchanged.
QString channelNameForLog(const QString& channel);

// For release 0 the version text; otherwise version, space, channel name, space, number.
// Composed with the fixed Chinese channel names, for log lines.
QString formatChannelVersion(const QString& channel, int number, const RuvaVersion& version);

// The same composition with a caller's channel label (the message catalogue's names on screen).
QString composeChannelVersion(const QString& channel, int number, const RuvaVersion& version,
                              const QString& channelLabel);

}  // namespace orbel
