#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "core/async/one_shot_timer.h"

class QWidget;

namespace orbel {

class ConnectionCubit;
class FirmwareCubit;
class GrblRuntimeCubit;
class SettingsCubit;

// What the device screens work with: the holders, and the few facilities a test replaces (the
// timers of the jog pad and the homing wait, the confirmation before a disconnect, the notices,
// the browser).
struct DeviceScreenContext {
  ConnectionCubit& connection;
  GrblRuntimeCubit& runtime;
  SettingsCubit& settings;
  FirmwareCubit* firmware = nullptr;
  // A short notice over `anchor`'s window.
  std::function<void(QWidget* anchor, const QString& text)> notice;
  std::function<std::unique_ptr<OneShotTimer>()> makeTimer = [] {
    return std::make_unique<QtOneShotTimer>();
  };
  // Asks a yes/no question; answers through `done`.
  std::function<void(QWidget* parent, const QString& text, std::function<void(bool)> done)> confirm;
  std::function<void(const QUrl& url)> openUrl;

  // The defaults for the facilities not given: a status-bar-less notice (a tool tip), a message
  // box, the system browser.
  void fillDefaults();
};

// The online manual's page on the GRBL settings.
QUrl grblSettingsManualUrl();

}  // namespace orbel
