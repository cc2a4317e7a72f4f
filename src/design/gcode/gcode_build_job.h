#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>

#include "design/gcode/gcode_build_result.h"

namespace orbel {

// A build started early: the start-job flow asks its questions meanwhile and waits only if the
// build has not finished by then.
class GcodeBuildJob {
 public:
  explicit GcodeBuildJob(QFuture<GcodeBuildResult> pending) : pending_(std::move(pending)) {}

  // True once the build has completed, successfully or not.
  bool isDone() const { return pending_.isFinished(); }
  // The result, or the build's error thrown.
  QCoro::Task<GcodeBuildResult> result() const;

 private:
  QFuture<GcodeBuildResult> pending_;
};

}  // namespace orbel
