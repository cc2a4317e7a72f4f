#pragma once

#include <QString>
#include <QStringView>

namespace orbel {

// The machine state named first in a status report.
enum class GrblState { idle, run, hold, jog, alarm, door, check, home, sleep, unknown };

// Case-sensitive: "Idle", "Run", "Hold", "Jog", "Alarm", "Door", "Check", "Home", "Sleep";
// anything else is unknown.
GrblState grblStateFromName(QStringView name);

// The member name ("idle", "run" ...), as log lines show it.
QString toString(GrblState state);

}  // namespace orbel
