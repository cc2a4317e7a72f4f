/*
 * Decides whether a runtime state should bring up the homing prompt, and resets on detachment.
 */
#include "features/home/homing_prompt.h"

namespace orbel {

bool HomingPrompt::shouldPrompt(const GrblRuntimeState& state) {
  if (!state.attached) {
    prompted_ = false;
    return false;
  }
  if (prompted_ || !state.status || state.status->state != GrblState::idle) return false;
  const auto& pos = state.status->machinePos ? state.status->machinePos : state.status->workPos;
  // An unknown position, or any x or y other than 0, gives no prompt.
  if (!pos || pos->x != 0 || pos->y != 0) return false;
  prompted_ = true;
  return true;
}

}  // namespace orbel
