#pragma once

#include <QSet>
#include <QString>

#include "connection/protocol/ruva/ruva_version.h"
#include "features/app_update/app_channel.h"

namespace orbel {

// The application's own channel identity, taken once from its AppChannel.
struct AppUpdateIdentity {
  QString channel;
  int number = 0;
  int typeCode = 0;
  RuvaVersion version;
  QSet<QString> popupChannels;
  QSet<QString> dotChannels;

  bool operator==(const AppUpdateIdentity&) const = default;

  // formatChannelVersion of channel, number and version.
  QString display() const { return formatChannelVersion(channel, number, version); }

  static AppUpdateIdentity from(const AppChannel& app) {
    return {app.channel(), app.channelNum(),    app.typeCode(),
            app.version(), app.popupChannels(), app.dotChannels()};
  }
};

}  // namespace orbel
