// Property: reading any bytes as the settings file never throws, never crashes or hangs, and the
// state it gives always keeps the invariants: the flow rate limit in 5..500, the curve tolerance
// a finite number in 0.005..0.5, the locale one of the supported languages or none, a window
// placement (when there is one) with finite edges and a positive size. Writing that state back
// never throws either.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/locale/locale_resolver.h"
#include "core/settings/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  SettingsState state;
  try {
    state = SettingsJson::decodeFile(bytes, QStringLiteral("settings.json"));
    (void)SettingsJson::encode(state);
  } catch (...) {
    std::abort();
  }
  const double tolerance = state.curveToleranceMm();
  if (!std::isfinite(tolerance) || tolerance < 0.005 || tolerance > 0.5) std::abort();
  if (state.flowRateLimitKbps() < 5 || state.flowRateLimitKbps() > 500) std::abort();
  if (state.locale() && !supportedLocales().contains(*state.locale())) std::abort();
  if (const auto& w = state.window()) {
    if (!std::isfinite(w->left) || !std::isfinite(w->top) || !std::isfinite(w->right) ||
        !std::isfinite(w->bottom) || !(w->width() > 0) || !(w->height() > 0))
      std::abort();
  }
  return 0;
}
