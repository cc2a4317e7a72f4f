#pragma once

#include <QString>

namespace orbel {

// What a flash is doing now, as the firmware screen shows it.
enum class FirmwareStep {
  switching,      // switching the board to the system application
  erasing,        // erasing the image's flash area
  writing,        // writing the image
  verifying,      // marking the image usable, and the final check-code verification
  waitingSystem,  // waiting for the board to restart after the system image
  reconnecting,   // rescanning serial ports and reconnecting after the restart
  needReplug,     // the reconnection failed; the user should unplug and replug the USB cable
  committing,     // writing the bundle identity
  finishing,      // switching back to GRBL
};

// The member's name, for log lines and tests.
inline QString toString(FirmwareStep step) {
  switch (step) {
    case FirmwareStep::switching:
      return QStringLiteral("switching");
    case FirmwareStep::erasing:
      return QStringLiteral("erasing");
    case FirmwareStep::writing:
      return QStringLiteral("writing");
    case FirmwareStep::verifying:
      return QStringLiteral("verifying");
    case FirmwareStep::waitingSystem:
      return QStringLiteral("waitingSystem");
    case FirmwareStep::reconnecting:
      return QStringLiteral("reconnecting");
    case FirmwareStep::needReplug:
      return QStringLiteral("needReplug");
    case FirmwareStep::committing:
      return QStringLiteral("committing");
    case FirmwareStep::finishing:
      return QStringLiteral("finishing");
  }
  return {};
}

}  // namespace orbel
