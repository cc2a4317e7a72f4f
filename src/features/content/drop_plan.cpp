/*
 * Looks for the first G-code path and returns with it alone; only a drop without one lists every
 * path with its kind, in order.
 */
#include "features/content/drop_plan.h"

namespace orbel {

DropPlan DropPlan::of(const QStringList& paths) {
  DropPlan plan;
  for (const QString& path : paths) {
    if (importKindOf(path) == ImportKind::gcode) {
      plan.gcode = path;
      plan.gcodeOneAtATime = paths.size() > 1;
      return plan;
    }
  }
  for (const QString& path : paths) plan.files.emplace_back(importKindOf(path), path);
  return plan;
}

}  // namespace orbel
