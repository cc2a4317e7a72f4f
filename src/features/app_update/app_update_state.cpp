/*
 * Builds a changed copy of an update state: each field takes the value given in Changes or keeps
 * its own, and the four optional fields can instead be emptied by their clear flag.
 */
#include "features/app_update/app_update_state.h"

namespace orbel {

namespace {

// Clear wins, then a given value, then the current one: with current "a", next "b" and clear false
// the result is "b"; with clear true it is empty whatever next holds.
template <typename T>
std::optional<T> pick(const std::optional<T>& current, const std::optional<T>& next, bool clear) {
  if (clear) return std::nullopt;
  return next ? next : current;
}

}  // namespace

AppUpdateState AppUpdateState::copyWith(const Changes& c) const {
  AppUpdateState next = *this;
  next.phase_ = c.phase.value_or(phase_);
  next.errorMessage_ = pick(errorMessage_, c.errorMessage, c.clearError);
  next.promptTarget_ = pick(promptTarget_, c.promptTarget, c.clearPromptTarget);
  next.latestTarget_ = pick(latestTarget_, c.latestTarget, c.clearLatestTarget);
  next.ignoredSignature_ = c.ignoredSignature.value_or(ignoredSignature_);
  next.promptPending_ = c.promptPending.value_or(promptPending_);
  next.installPhase_ = c.installPhase.value_or(installPhase_);
  next.installReceived_ = c.installReceived.value_or(installReceived_);
  next.installTotal_ = c.installTotal.value_or(installTotal_);
  next.installMessage_ = pick(installMessage_, c.installMessage, c.clearInstallMessage);
  return next;
}

}  // namespace orbel
