/*
 * Holds the clamping and normalising rules of the settings value. copyWith copies the current
 * state and overwrites only the fields present in Changes. On the way it sends the locale, the
 * curve tolerance, the flow rate and the baud table through their checks, so copyWith cannot store
 * an out-of-range value for them.
 */
#include "core/settings/settings_state.h"

#include "connection/transport/serial_baud_rate.h"

#include <algorithm>
#include <cmath>

#include "core/locale/locale_resolver.h"
#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {
// Copies an optional change into its field; an absent change leaves the field as it was.
template <typename T>
void take(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}
}  // namespace

int SettingsState::clampFlowRateLimitKbps(int kbps) {
  return std::clamp(kbps, kMinFlowRateLimitKbps, kMaxFlowRateLimitKbps);
}

double SettingsState::clampCurveToleranceMm(double mm) {
  if (!std::isfinite(mm) || mm <= 0.0) return CurveTolerance::kDefaultMm;
  return std::clamp(mm, CurveTolerance::kMinMm, CurveTolerance::kMaxMm);
}

std::optional<QString> SettingsState::supportedLocale(const QString& locale) {
  const QString code = languageOf(locale);
  if (code.isEmpty() || !supportedLocales().contains(code)) return std::nullopt;
  return code;
}

SettingsState SettingsState::copyWith(const Changes& c) const {
  SettingsState next = *this;
  if (c.clearLocale) {
    next.locale_.reset();
  } else if (c.locale) {
    // An unsupported locale clears the stored one rather than leaving the old language in place.
    next.locale_ = supportedLocale(*c.locale);
  }
  take(next.unitSystem_, c.unitSystem);
  take(next.verboseLogging_, c.verboseLogging);
  take(next.parking_, c.parking);
  // Assigned directly: window_ is itself optional, so take would deduce two different types for T.
  if (c.window) next.window_ = *c.window;
  take(next.textDefaults_, c.textDefaults);
  take(next.jogPreview_, c.jogPreview);
  if (c.curveToleranceMm) next.curveToleranceMm_ = clampCurveToleranceMm(*c.curveToleranceMm);
  take(next.dialogMaximized_, c.dialogMaximized);
  take(next.themeMode_, c.themeMode);
  take(next.flowVerifyOnWrite_, c.flowVerifyOnWrite);
  take(next.flowWorkWhileWriting_, c.flowWorkWhileWriting);
  take(next.flowRateLimitEnabled_, c.flowRateLimitEnabled);
  if (c.flowRateLimitKbps) next.flowRateLimitKbps_ = clampFlowRateLimitKbps(*c.flowRateLimitKbps);
  take(next.firmwareEraseEeprom_, c.firmwareEraseEeprom);
  take(next.confirmBeforeStart_, c.confirmBeforeStart);
  take(next.ignoredFirmware_, c.ignoredFirmware);
  take(next.ignoredAppUpdate_, c.ignoredAppUpdate);
  take(next.toolStripPinned_, c.toolStripPinned);
  if (c.serialBaudRates) {
    next.serialBaudRates_.clear();
    for (const auto& [port, baud] : *c.serialBaudRates) {
      // Only accepted entries count towards the limit, and std::map iterates in key order, so with
      // more than 64 valid ports the first 64 by name are kept.
      if (next.serialBaudRates_.size() >= kMaxSerialBaudRates) break;
      if (!port.trimmed().isEmpty() && SerialBaudRate::isStandard(baud)) next.serialBaudRates_[port] = baud;
    }
  }
  return next;
}

int SettingsState::serialBaudRate(const QString& port) const {
  const auto found = serialBaudRates_.find(port);
  return found != serialBaudRates_.end() ? found->second : SerialBaudRate::kRuva;
}

}  // namespace orbel
