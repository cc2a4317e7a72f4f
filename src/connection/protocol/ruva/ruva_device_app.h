#pragma once

#include <QString>

namespace orbel {

// The applications stored on a board, by their code. Code 0 is not an application: it names
// the firmware-bundle entry of the application table.
enum class RuvaDeviceApp { system = 1, ruva = 2, grbl = 3 };

constexpr int ruvaAppCode(RuvaDeviceApp app) {
  return static_cast<int>(app);
}

// "system", "ruva", "grbl", or "app" + code for any other code.
QString ruvaAppName(int code);
inline QString ruvaAppName(RuvaDeviceApp app) {
  return ruvaAppName(ruvaAppCode(app));
}

}  // namespace orbel
