#pragma once

#include <QSet>
#include <QString>

#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// A build's fixed identity: its version and release channel.
struct ChannelType {
  QString channel;  // "release", "preview" or "debug"
  int number = 0;
  bool operator==(const ChannelType&) const = default;

  // Trimmed; the part before the first "_" in lower case is the channel, the trimmed rest a
  // decimal number of at least 0 (0 without "_"). Anything else is release 0.
  static ChannelType parse(const QString& text);
};

class AppChannel {
 public:
  static constexpr const char* kVersionText = "7.0.1";
  static constexpr const char* kChannelTypeText = "release_0";

  // The build's own identity, computed once.
  static const AppChannel& current();

  AppChannel(const QString& versionText, const QString& channelTypeText);

  const QString& channel() const { return type_.channel; }
  int channelNum() const { return type_.number; }
  const RuvaVersion& version() const { return version_; }
  bool isDebug() const { return type_.channel == QLatin1String("debug"); }
  // The channel code of firmware bundles: number plus 0 (debug), 100 (preview) or 200 (release).
  int typeCode() const;
  // formatChannelVersion of channel, number and version.
  QString display() const;
  // Channels whose application updates are announced by a prompt.
  QSet<QString> popupChannels() const;
  // Channels whose application updates mark the About page's update button.
  QSet<QString> dotChannels() const;

 private:
  ChannelType type_;
  RuvaVersion version_;
};

// The window title: "Ruva Orbel", a space, and the channel-version text, whose channel label
// comes from the caller's message catalogue.
QString windowTitleText(const AppChannel& channel, const QString& channelLabel);

}  // namespace orbel
