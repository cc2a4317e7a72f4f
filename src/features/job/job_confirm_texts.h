#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

#include "connection/device/flow_plan.h"
#include "design/gcode/job_bounds.h"
#include "design/gcode/open_contour_report.h"

namespace orbel {

struct SettingsState;

// The texts of the job confirmations, built from what they explain.
struct JobNotice {
  QString title;
  QString body;
  QString hint;

  bool operator==(const JobNotice&) const = default;
};

// The label/value rows and advice of an out-of-range warning.
struct OutOfRangeTexts {
  QString title;
  QString body;
  QString travel;    // "400.0 × 300.0 mm"
  QString range;     // "X -5.0 ~ 120.0    Y 10.0 ~ 40.0 mm"
  QString overflow;  // "Left 5.0mm, Top 2.0mm", or "—"
  QString advice;

  bool operator==(const OutOfRangeTexts&) const = default;
};

class JobConfirmTexts {
 public:
  // The groups named as the group list names them, with the count of open contours.
  static QString openContoursBody(const OpenContourReport& report);
  // For the start flow's content check; the bounds must be out.
  static OutOfRangeTexts outOfRange(const JobBounds& bounds);
  // For the position preview of a rectangle beyond the travel.
  static OutOfRangeTexts previewCollision(const Rect& rect, const QSizeF& workArea);
  static QString travel(const QSizeF& workArea);
  static QString range(const Rect& rect);
  static QString overflow(const JobOverflow& over);
  // The storage dialog before falling back to streaming (the too-large kinds).
  static JobNotice storageFallback(const FlowPlanRejected& rejection);
  // Why the job cannot be stored, by kind.
  static JobNotice flowRejected(const FlowPlanRejected& rejection);
};

// How the start flow treats a device's storage.
struct StartJobRules {
  // The transfer rate limit in bytes per second, when switched on.
  static std::optional<std::int64_t> rateLimit(const SettingsState& settings);
  // After a rejected plan the job streams without asking when confirmations are off or the
  // device cannot store jobs at all (the start confirmation has already said so).
  static bool asksBeforeFallback(bool confirmBeforeStart, bool capable) {
    return confirmBeforeStart && capable;
  }
};

}  // namespace orbel
