/*
 * Converts the state word at the start of a status report into the GrblState enum, and turns an
 * enum value back into lower-case text for logs.
 */
#include "connection/protocol/grbl/grbl_state.h"

namespace orbel {

GrblState grblStateFromName(QStringView name) {
  struct Row {
    const char16_t* name;
    GrblState state;
  };
  static constexpr Row kRows[] = {
      {u"Idle", GrblState::idle},   {u"Run", GrblState::run},     {u"Hold", GrblState::hold},
      {u"Jog", GrblState::jog},     {u"Alarm", GrblState::alarm}, {u"Door", GrblState::door},
      {u"Check", GrblState::check}, {u"Home", GrblState::home},   {u"Sleep", GrblState::sleep},
  };
  for (const Row& row : kRows) {
    // The match is exact and case-sensitive, so "idle" or "Hold:0" give unknown; tryParse strips
    // any ":N" sub-state before calling this.
    if (name == QStringView(row.name)) return row.state;
  }
  return GrblState::unknown;
}

QString toString(GrblState state) {
  switch (state) {
    case GrblState::idle:
      return QStringLiteral("idle");
    case GrblState::run:
      return QStringLiteral("run");
    case GrblState::hold:
      return QStringLiteral("hold");
    case GrblState::jog:
      return QStringLiteral("jog");
    case GrblState::alarm:
      return QStringLiteral("alarm");
    case GrblState::door:
      return QStringLiteral("door");
    case GrblState::check:
      return QStringLiteral("check");
    case GrblState::home:
      return QStringLiteral("home");
    case GrblState::sleep:
      return QStringLiteral("sleep");
    case GrblState::unknown:
      return QStringLiteral("unknown");
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return QStringLiteral("unknown");
}

}  // namespace orbel
