#pragma once

#include <QString>

namespace orbel {

enum class TransportKind { usb, ble };

// "usb" or "ble", as log lines show it.
inline QString toString(TransportKind kind) {
  return kind == TransportKind::usb ? QStringLiteral("usb") : QStringLiteral("ble");
}

}  // namespace orbel
