#pragma once

#include <QString>
#include <optional>

#include "features/device/connection_phase.h"
#include "features/device/grbl_runtime_state.h"

namespace orbel {

// Why the machine cannot take a job now, as the blocked dialog tells it.
struct JobBlockReason {
  QString title;
  QString body;

  bool operator==(const JobBlockReason&) const = default;
};

// What the start checks look at: the runtime, the connection and the design.
struct JobBlockInput {
  const GrblRuntimeState& runtime;
  ConnectionPhase phase = ConnectionPhase::idle;
  // The board is running a job from its own storage.
  bool busyOffline = false;
  bool documentEmpty = true;
  // Files sent as they are need no design on the canvas.
  bool requireCanvasContent = true;
};

// None when a job may start; the checks run in a fixed order, the first that applies wins.
std::optional<JobBlockReason> jobBlockReason(const JobBlockInput& input);

}  // namespace orbel
