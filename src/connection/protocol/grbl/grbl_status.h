#pragma once

#include <QChar>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <optional>
#include <set>
#include <vector>

#include "connection/protocol/grbl/grbl_state.h"
#include "connection/protocol/grbl/vec3.h"

namespace orbel {

// One parsed status report ("<Run|MPos:...|Bf:15,127|FS:1200,300|Pn:XY>"). Absent optional
// fields were not in the report.
struct GrblStatus {
  GrblState state = GrblState::unknown;
  std::optional<int> subState;
  std::optional<Vec3> machinePos;             // MPos
  std::optional<Vec3> workPos;                // WPos
  std::optional<int> plannerFree;             // Bf, first
  std::optional<int> rxFree;                  // Bf, second
  std::optional<int> feed;                    // FS, first
  std::optional<int> spindle;                 // FS, second (laser power in S units)
  std::set<QChar> pins;                       // Pn, one member per character
  std::optional<Vec3> workOffset;             // WCO
  std::optional<std::vector<int>> overrides;  // Ov: feed, rapid, spindle percentages

  bool operator==(const GrblStatus&) const = default;

  // None unless the trimmed line begins "<" and ends ">". Never throws.
  static std::optional<GrblStatus> tryParse(QStringView line);
};

}  // namespace orbel

Q_DECLARE_METATYPE(orbel::GrblStatus)
