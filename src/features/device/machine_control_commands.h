#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace orbel {

// The command lines the machine controls send, built from the user's input.
struct MachineControlCommands {
  // A jog target: 3 decimals at most, no trailing zeros or point (10, 0.5, -1.25).
  static QString jnum(double value);
  // "$J=G91 X.. Y.. F..": a relative step; an axis moving 0.0001 mm or less is left out.
  static QString jogStep(double dx, double dy, double feed);
  // "$J=G53 G90 X.. F..": towards the work-area edge in the direction of dx, or of dy when dx is 0.
  static QString jogContinuous(double dx, double dy, double feed, double travelMaxX, double travelMaxY);

  // How far a "$J=" line moves and at what feed, as far as the line alone tells. An absolute
  // target's distance is unknown without the position; `absolute` says so.
  struct JogMove {
    double distance = 0;  // mm, relative moves only
    double feed = 0;      // mm/min
    bool absolute = false;
  };
  // None for a line that is no jog or carries no feed.
  static std::optional<JogMove> jogMove(QStringView line);
  static bool isJog(QStringView line);
};

}  // namespace orbel
