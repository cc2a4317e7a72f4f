#pragma once

#include <QString>
#include <map>
#include <optional>

#include "core/settings/jog_preview_defaults.h"
#include "core/settings/parking_location.h"
#include "core/settings/text_defaults.h"
#include "core/settings/theme_mode.h"
#include "core/settings/window_placement.h"
#include "core/units/unit_system.h"

namespace orbel {

// Every user preference of the application, one immutable value. Its fields are read through
// accessors and changed only through copyWith, which keeps the invariants: the locale is one of
// the supported languages or none, the flow rate limit lies in 5..500 kB/s and the curve
// tolerance in 0.005..0.5 mm.
class SettingsState {
 public:
  static constexpr int kDefaultFlowRateLimitKbps = 50;
  static constexpr int kMinFlowRateLimitKbps = 5;
  static constexpr int kMaxFlowRateLimitKbps = 500;
  // Ports remembered with their line speed; the table never grows beyond this.
  static constexpr std::size_t kMaxSerialBaudRates = 64;

  // The arguments of copyWith: an absent field keeps its value. clearLocale wins over locale.
  struct Changes {
    std::optional<QString> locale;
    std::optional<UnitSystem> unitSystem;
    std::optional<bool> verboseLogging;
    std::optional<ParkingLocation> parking;
    std::optional<WindowPlacement> window;
    std::optional<TextDefaults> textDefaults;
    std::optional<JogPreviewDefaults> jogPreview;
    std::optional<double> curveToleranceMm;
    std::optional<bool> dialogMaximized;
    std::optional<ThemeMode> themeMode;
    std::optional<bool> flowVerifyOnWrite;
    std::optional<bool> flowWorkWhileWriting;
    std::optional<bool> flowRateLimitEnabled;
    std::optional<int> flowRateLimitKbps;
    std::optional<bool> firmwareEraseEeprom;
    std::optional<bool> confirmBeforeStart;
    std::optional<QString> ignoredFirmware;
    std::optional<QString> ignoredAppUpdate;
    std::optional<bool> toolStripPinned;
    // Replaces the whole table; entries that are not a standard rate are dropped.
    std::optional<std::map<QString, int>> serialBaudRates;
    bool clearLocale = false;
  };

  SettingsState() = default;

  SettingsState copyWith(const Changes& changes) const;

  bool operator==(const SettingsState&) const = default;

  // Below 5 gives 5, above 500 gives 500.
  static int clampFlowRateLimitKbps(int kbps);
  // Not finite, zero or negative gives 0.05; anything else is clamped to 0.005..0.5.
  static double clampCurveToleranceMm(double mm);
  // The language code of a supported locale ("fr_CA" gives "fr"), or none.
  static std::optional<QString> supportedLocale(const QString& locale);

  // The language code; none follows the system.
  const std::optional<QString>& locale() const { return locale_; }
  UnitSystem unitSystem() const { return unitSystem_; }
  bool verboseLogging() const { return verboseLogging_; }
  const ParkingLocation& parking() const { return parking_; }
  const std::optional<WindowPlacement>& window() const { return window_; }
  const TextDefaults& textDefaults() const { return textDefaults_; }
  const JogPreviewDefaults& jogPreview() const { return jogPreview_; }
  double curveToleranceMm() const { return curveToleranceMm_; }
  bool dialogMaximized() const { return dialogMaximized_; }
  ThemeMode themeMode() const { return themeMode_; }
  bool flowVerifyOnWrite() const { return flowVerifyOnWrite_; }
  bool flowWorkWhileWriting() const { return flowWorkWhileWriting_; }
  bool flowRateLimitEnabled() const { return flowRateLimitEnabled_; }
  int flowRateLimitKbps() const { return flowRateLimitKbps_; }
  bool firmwareEraseEeprom() const { return firmwareEraseEeprom_; }
  bool confirmBeforeStart() const { return confirmBeforeStart_; }
  const QString& ignoredFirmware() const { return ignoredFirmware_; }
  const QString& ignoredAppUpdate() const { return ignoredAppUpdate_; }
  bool toolStripPinned() const { return toolStripPinned_; }
  // The line speed chosen per serial port; a port never chosen for runs at the Ruva boards' 57600.
  const std::map<QString, int>& serialBaudRates() const { return serialBaudRates_; }
  int serialBaudRate(const QString& port) const;

 private:
  std::optional<QString> locale_;
  UnitSystem unitSystem_ = UnitSystem::mmPerMin;
  bool verboseLogging_ = false;
  ParkingLocation parking_;
  std::optional<WindowPlacement> window_;
  TextDefaults textDefaults_;
  JogPreviewDefaults jogPreview_;
  double curveToleranceMm_ = 0.05;
  bool dialogMaximized_ = false;
  ThemeMode themeMode_ = ThemeMode::light;
  bool flowVerifyOnWrite_ = false;
  bool flowWorkWhileWriting_ = true;
  bool flowRateLimitEnabled_ = false;
  int flowRateLimitKbps_ = kDefaultFlowRateLimitKbps;
  bool firmwareEraseEeprom_ = false;
  bool confirmBeforeStart_ = true;
  QString ignoredFirmware_;
  QString ignoredAppUpdate_;
  bool toolStripPinned_ = false;
  std::map<QString, int> serialBaudRates_;
};

}  // namespace orbel
