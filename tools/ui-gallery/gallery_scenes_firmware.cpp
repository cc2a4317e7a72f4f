// The firmware screens over a simulated maker board, with the gallery's catalogue.
#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "features/device/connection_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_dialog.h"
#include "features/firmware/firmware_prompt_dialog.h"
#include "gallery_context.h"
#include "gallery_scene.h"

namespace orbel::gallery {

namespace {

// Connected, and the catalogue checked for the board.
FirmwareCubit* checked(GalleryContext& context) {
  // The holder checks the catalogue when a connection is made, so it must exist before.
  FirmwareCubit& firmware = context.holders().get<FirmwareCubit>();
  // Connects only when not already connected, so the connection left by an earlier scene is
  // reused.
  ConnectionCubit& connection = context.holders().get<ConnectionCubit>();
  if (connection.state().phase != ConnectionPhase::connected && !context.connectSimulatedEngraver())
    return nullptr;
  // Starts a check only from idle, so a check already running or finished is not repeated;
  // runDetached starts it without waiting for it.
  if (firmware.state().checkPhase == FirmwareCheckPhase::idle) runDetached(firmware.check(true));
  // Waits up to ten seconds for done or failed. The result is ignored, so the holder is returned
  // even when the check failed or is still running, and the dialog shows that state.
  GalleryContext::waitUntil([&] {
    const FirmwareCheckPhase phase = firmware.state().checkPhase;
    return phase == FirmwareCheckPhase::done || phase == FirmwareCheckPhase::failed;
  });
  return &firmware;
}

// Builds a scene for one prompt kind. The kind is captured by value because the lambda outlives
// this call.
GalleryScene prompt(const QString& name, FirmwarePromptKind kind) {
  return {name, [kind](GalleryContext& context) -> QWidget* {
            FirmwareCubit* firmware = checked(context);
            if (!firmware) return nullptr;
            return new FirmwarePromptDialog(kind, *firmware, context.settings(), context.host());
          }};
}

QWidget* versions(GalleryContext& context) {
  FirmwareCubit* firmware = checked(context);
  if (!firmware) return nullptr;
  // The versions dialog is shown over the same checked holder as the prompts.
  return new FirmwareDialog(*firmware, context.settings(), false, context.host());
}

}  // namespace

std::vector<GalleryScene> firmwareScenes() {
  return {
      prompt(QStringLiteral("dialog_firmware_update"), FirmwarePromptKind::update),
      prompt(QStringLiteral("dialog_firmware_repair"), FirmwarePromptKind::repair),
      prompt(QStringLiteral("dialog_firmware_verify_retry"), FirmwarePromptKind::verifyRetry),
      {QStringLiteral("dialog_firmware_versions"), &versions},
  };
}

}  // namespace orbel::gallery
