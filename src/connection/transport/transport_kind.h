#pragma once

#include <QString>

namespace orbel {

// `simulated` is the engraver simulator running inside the program, for trying it without a machine.
enum class TransportKind { usb, ble, simulated };

// "usb", "ble" or "sim", as log lines show it.
inline QString toString(TransportKind kind) {
  switch (kind) {
    case TransportKind::usb:
      return QStringLiteral("usb");
    case TransportKind::ble:
      return QStringLiteral("ble");
    case TransportKind::simulated:
      return QStringLiteral("sim");
  }
  return QStringLiteral("usb");
}

}  // namespace orbel
