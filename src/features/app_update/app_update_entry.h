#pragma once

#include <QString>

#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// One application build the catalogue offers for a platform.
struct AppUpdateEntry {
  QString channel = QStringLiteral("release");
  int number = 0;
  int channelCode = 200;
  RuvaVersion version;
  QString date;
  QString description;
  QString website;
  QString binUrl;  // the installer; empty when only the download page is offered

  bool operator==(const AppUpdateEntry&) const = default;

  bool hasInstaller() const { return !binUrl.isEmpty(); }
  QString display() const { return formatChannelVersion(channel, number, version); }
  // "app=" + channel code + ":" + version text: what skipping this version stores.
  QString signature() const {
    return QStringLiteral("app=") + QString::number(channelCode) + QLatin1Char(':') + version.toString();
  }
};

}  // namespace orbel
