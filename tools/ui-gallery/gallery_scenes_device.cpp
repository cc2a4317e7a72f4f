// The device page and its dialogs, on a simulated engraver.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "core/ui/notice_bar.h"
#include "features/device/connection_cubit.h"
#include "features/device/control_dialog.h"
#include "features/device/device_page.h"
#include "features/device/device_screen_context.h"
#include "features/device/grbl_config_dialog.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/homing_dialog.h"
#include "features/firmware/firmware_cubit.h"
#include "gallery_context.h"
#include "gallery_scene.h"

namespace orbel::gallery {

namespace {

// Connected, with the runtime following the machine as the shell would have it.
bool connected(GalleryContext& context) {
  // Connects only when not already connected, so later scenes reuse the connection. Returns false
  // when the simulated engraver did not connect within ten seconds.
  ConnectionCubit& connection = context.holders().get<ConnectionCubit>();
  if (connection.state().phase != ConnectionPhase::connected && !context.connectSimulatedEngraver())
    return false;
  GrblRuntimeCubit& runtime = context.holders().get<GrblRuntimeCubit>();
  // Attaches only when there is a session to attach to. The result is the runtime's own attached
  // flag, so a failed attach makes the scene unreachable.
  if (!runtime.state().attached && connection.session()) runtime.attach(connection.session().get());
  return runtime.state().attached;
}

// The three holders go in through the constructor; the firmware holder and the notice are set
// afterwards. The notice shows for two seconds on the anchor's notice bar and does nothing when
// the anchor is null.
DeviceScreenContext screenContext(GalleryContext& context) {
  HolderRegistry& holders = context.holders();
  DeviceScreenContext screen{holders.get<ConnectionCubit>(), holders.get<GrblRuntimeCubit>(),
                             holders.get<SettingsCubit>()};
  screen.firmware = &holders.get<FirmwareCubit>();
  screen.notice = [](QWidget* anchor, const QString& text) {
    if (anchor) NoticeBar::of(anchor).showNotice(text, std::chrono::seconds(2));
  };
  return screen;
}

QWidget* connectedPage(GalleryContext& context) {
  if (!connected(context)) return nullptr;
  return new DevicePage(screenContext(context));
}

// The controls with a console exchange in it: a line the machine knows and one it refuses.
QWidget* controls(GalleryContext& context) {
  if (!connected(context)) return nullptr;
  auto* dialog = new ControlDialog(screenContext(context), context.host());
  // The console widgets are found by object name. If any is missing, the dialog is returned
  // without the exchange instead of failing the scene.
  auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("consoleInput"));
  auto* send = dialog->findChild<QPushButton*>(QStringLiteral("consoleSend"));
  auto* log = dialog->findChild<QListWidget*>(QStringLiteral("consoleLog"));
  if (input && send && log) {
    // Each line waits up to 3 s until the log has grown by at least two rows (5 rows before means
    // waiting for 7). The wait's result is ignored, so a slow reply leaves fewer rows.
    for (const char* line : {"$I", "G5"}) {
      const int before = log->count();
      input->setText(QString::fromLatin1(line));
      send->click();
      GalleryContext::waitUntil([&] { return log->count() >= before + 2; }, 3000);
    }
  }
  return dialog;
}

QWidget* homing(GalleryContext& context) {
  if (!connected(context)) return nullptr;
  // The dialog gets a fresh Qt one-shot timer of its own.
  return new HomingDialog(context.holders().get<GrblRuntimeCubit>(), std::make_unique<QtOneShotTimer>(),
                          context.host());
}

QWidget* grblSettings(GalleryContext& context) {
  if (!connected(context)) return nullptr;
  auto* dialog = new GrblConfigDialog(screenContext(context), context.host());
  // Waits up to the default ten seconds for the first value field to exist. The result is ignored,
  // so the dialog is returned even if the field never appeared.
  GalleryContext::waitUntil(
      [dialog] { return dialog->findChild<QLineEdit*>(QStringLiteral("grblCfgValue_0")); });
  return dialog;
}

}  // namespace

// Each name maps straight to a scene function; every one yields null when it cannot connect.
std::vector<GalleryScene> deviceScenes() {
  return {
      {QStringLiteral("device_connected"), &connectedPage},
      {QStringLiteral("dialog_device_controls"), &controls},
      {QStringLiteral("dialog_homing"), &homing},
      {QStringLiteral("dialog_grbl_settings"), &grblSettings},
  };
}

}  // namespace orbel::gallery
