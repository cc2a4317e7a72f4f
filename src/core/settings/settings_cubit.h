#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "core/settings/settings_state.h"
#include "core/settings/settings_store.h"
#include "core/state/cubit.h"

namespace orbel {

// The settings holder: every reader of a preference subscribes here, every change goes through
// one of its operations. An accepted change is saved (delayed write) and applied to the logger
// and the curve tolerance; a value equal to the current one changes nothing.
class SettingsCubit : public Cubit<SettingsState> {
 public:
  // The store must outlive the holder.
  SettingsCubit(SettingsState initial, SettingsStore& store);

  // None follows the system.
  void setLocale(const std::optional<QString>& locale);
  void setUnitSystem(UnitSystem unit);
  void setThemeMode(ThemeMode mode);
  // Also switches the log's minimum level at once (debug when on, info when off).
  void setVerboseLogging(bool verbose);
  void setParking(const ParkingLocation& parking);
  void setCurveTolerance(double mm);
  void setFlowRateLimitEnabled(bool enabled);
  void setFlowRateLimitKbps(int kbps);
  void setFlowVerifyOnWrite(bool verify);
  void setFlowWorkWhileWriting(bool work);
  void setConfirmBeforeStart(bool confirm);
  void setFirmwareEraseEeprom(bool erase);
  void setIgnoredFirmware(const QString& version);
  void setIgnoredAppUpdate(const QString& version);
  void setTextDefaults(const TextDefaults& defaults);
  void setJogPreviewDefaults(const JogPreviewDefaults& defaults);
  void setDialogMaximized(bool maximized);
  void setToolStripPinned(bool pinned);
  // Remembers the line speed of a serial port; a rate that is not standard is ignored.
  void setSerialBaudRate(const QString& port, int baud);
  void setWindowPlacement(const WindowPlacement& placement);

  // Writes the latest state now (window close).
  QCoro::Task<void> flush();

  // Once per run, when the settings file could not be read and the holder started on the
  // defaults: where the old file is kept. The window tells the user once; later calls give none.
  std::optional<QString> takeUnreadableSettingsBackup();

 private:
  void change(const SettingsState::Changes& changes);

  SettingsStore& store_;
  std::optional<QString> unreadableBackup_;
};

}  // namespace orbel
