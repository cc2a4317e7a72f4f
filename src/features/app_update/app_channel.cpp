/*
 * Turns the build's compiled-in version and channel strings into an AppChannel. From it come the
 * numeric code, the display text and the channel sets that update checks compare catalogue entries
 * against.
 */
#include "features/app_update/app_channel.h"

namespace orbel {

ChannelType ChannelType::parse(const QString& text) {
  // Examples: " Debug_ 3 " gives debug 3; "preview" gives preview 0; "preview_" and "beta_1" both
  // give release 0.
  const ChannelType fallback{QStringLiteral("release"), 0};
  const QString trimmed = text.trimmed();
  const qsizetype underscore = trimmed.indexOf(QLatin1Char('_'));
  const QString channel = (underscore < 0 ? trimmed : trimmed.left(underscore)).toLower();
  if (channel != QLatin1String("release") && channel != QLatin1String("preview") &&
      channel != QLatin1String("debug")) {
    return fallback;
  }
  if (underscore < 0) return {channel, 0};
  const QString rest = trimmed.mid(underscore + 1).trimmed();
  if (rest.isEmpty()) return fallback;
  // The digit loop rejects signed text such as "+2" or "-1", which toInt would accept; toInt's ok
  // flag still rejects numbers too large for int.
  for (QChar c : rest) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return fallback;
  }
  bool ok = false;
  const int number = rest.toInt(&ok);
  if (!ok) return fallback;
  return {channel, number};
}

const AppChannel& AppChannel::current() {
  // The function-local static is built on the first call; C++ makes that initialisation
  // thread-safe.
  static const AppChannel channel(QString::fromLatin1(kVersionText), QString::fromLatin1(kChannelTypeText));
  return channel;
}

AppChannel::AppChannel(const QString& versionText, const QString& channelTypeText)
    : type_(ChannelType::parse(channelTypeText)),
      version_(RuvaVersion::tryParse(versionText).value_or(RuvaVersion{})) {}

// Examples: preview_3 gives 103 and release_0 gives 200. The final branch only sees release,
// because parse turns every other channel into release.
int AppChannel::typeCode() const {
  if (type_.channel == QLatin1String("debug")) return type_.number;
  if (type_.channel == QLatin1String("preview")) return type_.number + 100;
  return type_.number + 200;
}

QString AppChannel::display() const {
  return formatChannelVersion(type_.channel, type_.number, version_);
}

QSet<QString> AppChannel::popupChannels() const {
  const QString release = QStringLiteral("release");
  const QString preview = QStringLiteral("preview");
  const QString debug = QStringLiteral("debug");
  // Prompts widen with the build's channel: a release build is prompted only for release builds,
  // and a debug build for all three channels.
  if (type_.channel == debug) return {release, preview, debug};
  if (type_.channel == preview) return {release, preview};
  return {release};
}

// Preview is always included, so a release build's button can show a dot for a preview build that
// never prompts.
QSet<QString> AppChannel::dotChannels() const {
  QSet<QString> channels{QStringLiteral("release"), QStringLiteral("preview")};
  if (isDebug()) channels.insert(QStringLiteral("debug"));
  return channels;
}

QString windowTitleText(const AppChannel& channel, const QString& channelLabel) {
  return QStringLiteral("Ruva Orbel ") +
         composeChannelVersion(channel.channel(), channel.channelNum(), channel.version(), channelLabel);
}

}  // namespace orbel
