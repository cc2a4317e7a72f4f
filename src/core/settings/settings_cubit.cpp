/*
 * Holds the current settings and funnels every setter through change, which builds the next state,
 * drops changes that alter nothing, applies the curve tolerance, hands the state to the store and
 * then emits it. The log level is applied by the constructor and by setVerboseLogging. The store's
 * backup path for an unreadable file is read once at construction and handed out once.
 */
#include "core/settings/settings_cubit.h"

#include <utility>

#include "core/logging/app_logger.h"
#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {
void applyLogLevel(bool verbose) {
  AppLogger::instance().setMinLevel(verbose ? LogLevel::debug : LogLevel::info);
}
}  // namespace

// Applies the initial state's log level and tolerance, so the process matches it before any change
// arrives.
SettingsCubit::SettingsCubit(SettingsState initial, SettingsStore& store)
    : Cubit<SettingsState>(std::move(initial)), store_(store), unreadableBackup_(store.unreadableBackup()) {
  applyLogLevel(state().verboseLogging());
  CurveTolerance::setMm(state().curveToleranceMm());
}

void SettingsCubit::change(const SettingsState::Changes& changes) {
  SettingsState next = state().copyWith(changes);
  // Equal states are neither saved nor emitted, so repeating a value costs nothing.
  if (next == state()) return;
  // The tolerance is in force before listeners rebuild with the new state.
  CurveTolerance::setMm(next.curveToleranceMm());
  // Saved, then emitted: listeners receive the same state that was handed to the store.
  store_.save(next);
  emit(std::move(next));
}

void SettingsCubit::setLocale(const std::optional<QString>& locale) {
  // An absent locale is passed with clearLocale set, the flag that makes the state follow the
  // system.
  change({.locale = locale, .clearLocale = !locale.has_value()});
}
void SettingsCubit::setUnitSystem(UnitSystem unit) {
  change({.unitSystem = unit});
}
void SettingsCubit::setThemeMode(ThemeMode mode) {
  change({.themeMode = mode});
}
void SettingsCubit::setVerboseLogging(bool verbose) {
  // Applied before change and whether or not the state differs, so the log level follows the call
  // at once.
  applyLogLevel(verbose);
  change({.verboseLogging = verbose});
}
void SettingsCubit::setParking(const ParkingLocation& parking) {
  change({.parking = parking});
}
void SettingsCubit::setCurveTolerance(double mm) {
  change({.curveToleranceMm = mm});
}
void SettingsCubit::setFlowRateLimitEnabled(bool enabled) {
  change({.flowRateLimitEnabled = enabled});
}
void SettingsCubit::setFlowRateLimitKbps(int kbps) {
  change({.flowRateLimitKbps = kbps});
}
void SettingsCubit::setFlowVerifyOnWrite(bool verify) {
  change({.flowVerifyOnWrite = verify});
}
void SettingsCubit::setFlowWorkWhileWriting(bool work) {
  change({.flowWorkWhileWriting = work});
}
void SettingsCubit::setConfirmBeforeStart(bool confirm) {
  change({.confirmBeforeStart = confirm});
}
void SettingsCubit::setFirmwareEraseEeprom(bool erase) {
  change({.firmwareEraseEeprom = erase});
}
void SettingsCubit::setIgnoredFirmware(const QString& version) {
  change({.ignoredFirmware = version});
}
void SettingsCubit::setIgnoredAppUpdate(const QString& version) {
  change({.ignoredAppUpdate = version});
}
void SettingsCubit::setTextDefaults(const TextDefaults& defaults) {
  change({.textDefaults = defaults});
}
void SettingsCubit::setJogPreviewDefaults(const JogPreviewDefaults& defaults) {
  change({.jogPreview = defaults});
}
void SettingsCubit::setDialogMaximized(bool maximized) {
  change({.dialogMaximized = maximized});
}
void SettingsCubit::setToolStripPinned(bool pinned) {
  change({.toolStripPinned = pinned});
}
void SettingsCubit::setSerialBaudRate(const QString& port, int baud) {
  std::map<QString, int> rates = state().serialBaudRates();
  // A full table makes room by forgetting one port rather than refusing the new one.
  if (!rates.contains(port) && rates.size() >= SettingsState::kMaxSerialBaudRates) rates.erase(rates.begin());
  rates[port] = baud;
  change({.serialBaudRates = rates});
}
void SettingsCubit::setWindowPlacement(const WindowPlacement& placement) {
  change({.window = placement});
}

QCoro::Task<void> SettingsCubit::flush() {
  co_await store_.flush();
}

std::optional<QString> SettingsCubit::takeUnreadableSettingsBackup() {
  // exchange leaves nullopt behind, so only the first call returns the path.
  return std::exchange(unreadableBackup_, std::nullopt);
}

}  // namespace orbel
