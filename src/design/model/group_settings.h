#pragma once

#include <QString>
#include <optional>

#include "design/model/mx_control.h"
#include "design/model/scan_direction.h"
#include "design/model/z_config.h"

namespace orbel {

// The laser and output settings of one group. Feed rates are mm/min whatever unit the screens
// show; power is percent (0..100).
struct GroupSettings {
  double feedRate = 6000;
  double power = 100;
  int loopCount = 1;
  MxControl m7;
  MxControl m8;
  ZConfig z;
  QString startGcode;
  QString endGcode;
  bool output = true;
  bool constantSpeed = false;  // travel as G1 at working speed instead of G0
  bool constantPower = false;  // M3 instead of M4
  bool fill = false;           // closed outlines engraved as hatched areas
  double scanInterval = 0.1;   // mm between scan lines
  ScanDirection scanDir = ScanDirection::topDown;
  double overscan = 0;  // mm of run-out beyond each scan line
  bool clustering = false;

  // The arguments of copyWith: an absent field keeps its value.
  struct Changes {
    std::optional<double> feedRate;
    std::optional<double> power;
    std::optional<int> loopCount;
    std::optional<MxControl> m7;
    std::optional<MxControl> m8;
    std::optional<ZConfig> z;
    std::optional<QString> startGcode;
    std::optional<QString> endGcode;
    std::optional<bool> output;
    std::optional<bool> constantSpeed;
    std::optional<bool> constantPower;
    std::optional<bool> fill;
    std::optional<double> scanInterval;
    std::optional<ScanDirection> scanDir;
    std::optional<double> overscan;
    std::optional<bool> clustering;
  };

  bool operator==(const GroupSettings&) const = default;

  GroupSettings copyWith(const Changes& c) const {
    return {c.feedRate.value_or(feedRate),
            c.power.value_or(power),
            c.loopCount.value_or(loopCount),
            c.m7.value_or(m7),
            c.m8.value_or(m8),
            c.z.value_or(z),
            c.startGcode.value_or(startGcode),
            c.endGcode.value_or(endGcode),
            c.output.value_or(output),
            c.constantSpeed.value_or(constantSpeed),
            c.constantPower.value_or(constantPower),
            c.fill.value_or(fill),
            c.scanInterval.value_or(scanInterval),
            c.scanDir.value_or(scanDir),
            c.overscan.value_or(overscan),
            c.clustering.value_or(clustering)};
  }
};

}  // namespace orbel
