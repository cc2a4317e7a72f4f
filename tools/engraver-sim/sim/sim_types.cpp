/*
 * Maps each GRBL machine state to the text a status report shows and to the byte the offline-job
 * status record carries.
 */
#include "sim/sim_types.h"

namespace orbel::sim {

QString stateName(SimGrblState state) {
  switch (state) {
    case SimGrblState::idle:
      return QStringLiteral("Idle");
    case SimGrblState::run:
      return QStringLiteral("Run");
    case SimGrblState::hold:
      return QStringLiteral("Hold");
    case SimGrblState::jog:
      return QStringLiteral("Jog");
    case SimGrblState::alarm:
      return QStringLiteral("Alarm");
    case SimGrblState::door:
      return QStringLiteral("Door");
    case SimGrblState::check:
      return QStringLiteral("Check");
    case SimGrblState::home:
      return QStringLiteral("Home");
    case SimGrblState::sleep:
      return QStringLiteral("Sleep");
  }
  // Reached only for a value outside the enumerators, such as one cast from a stray integer.
  return QStringLiteral("Idle");
}

std::uint8_t stateCode(SimGrblState state) {
  // The byte is the enumerator's position, from idle 0 through sleep 8, so reordering SimGrblState
  // changes the codes.
  return static_cast<std::uint8_t>(state);
}

}  // namespace orbel::sim
