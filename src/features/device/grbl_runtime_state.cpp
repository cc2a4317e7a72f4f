/*
 * Derives progress figures from the runtime state and builds changed copies of it. copyWith starts
 * from the current state and overwrites only the fields the change sets, so a caller names just
 * what it alters and everything else carries over. jobRunning treats an offline job in an active
 * phase as running and otherwise falls back to the online streaming flag. Both progress fractions
 * share one helper that guards the division and clamps the result.
 */
#include "features/device/grbl_runtime_state.h"

#include <algorithm>

namespace orbel {

namespace {

// A total of zero or less gives 0 instead of dividing by it; a part above the total is clamped, so
// 30 acked of 20 reads as 1.0.
double fraction(std::int64_t part, std::int64_t total) {
  if (total <= 0) return 0.0;
  return std::clamp(static_cast<double>(part) / static_cast<double>(total), 0.0, 1.0);
}

// An empty change leaves the field as it was.
template <typename T>
void take(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

}  // namespace

// Any other phase, such as failed, defers to whether an online stream is running.
bool GrblRuntimeState::jobRunning() const {
  switch (offlinePhase) {
    case OfflineJobPhase::uploading:
    case OfflineJobPhase::reconnecting:
    case OfflineJobPhase::starting:
    case OfflineJobPhase::working:
      return true;
    default:
      return streaming;
  }
}

double GrblRuntimeState::offlineUploadProgress() const {
  return fraction(offlineAcked, offlineTotal);
}

double GrblRuntimeState::offlineWorkProgress() const {
  return fraction(offlineWorkDone, offlineWorkTotal);
}

GrblRuntimeState GrblRuntimeState::copyWith(const Changes& c) const {
  GrblRuntimeState next = *this;
  take(next.attached, c.attached);
  take(next.status, c.status);
  take(next.streaming, c.streaming);
  take(next.paused, c.paused);
  take(next.streamFinishing, c.streamFinishing);
  take(next.jogPreviewing, c.jogPreviewing);
  take(next.streamTotal, c.streamTotal);
  take(next.streamDone, c.streamDone);
  take(next.streamInFlight, c.streamInFlight);
  take(next.streamTotalChars, c.streamTotalChars);
  take(next.streamDoneChars, c.streamDoneChars);
  take(next.streamInFlightChars, c.streamInFlightChars);
  take(next.streamRefused, c.streamRefused);
  take(next.streamOutcome, c.streamOutcome);
  take(next.streamFailure, c.streamFailure);
  take(next.warning, c.warning);
  take(next.offlinePhase, c.offlinePhase);
  take(next.offlineSent, c.offlineSent);
  take(next.offlineAcked, c.offlineAcked);
  take(next.offlineTotal, c.offlineTotal);
  take(next.offlineDropCount, c.offlineDropCount);
  take(next.offlineRetransmits, c.offlineRetransmits);
  take(next.offlineReconnects, c.offlineReconnects);
  take(next.offlineSpeed, c.offlineSpeed);
  take(next.offlineSuspended, c.offlineSuspended);
  take(next.offlineAdopted, c.offlineAdopted);
  take(next.offlineNotice, c.offlineNotice);
  take(next.offlineWorkDone, c.offlineWorkDone);
  take(next.offlineWorkTotal, c.offlineWorkTotal);
  take(next.offlineWorkState, c.offlineWorkState);
  take(next.offlinePaused, c.offlinePaused);
  take(next.offlineError, c.offlineError);
  take(next.offlineStartAddr, c.offlineStartAddr);
  take(next.offlineWorkWhileWriting, c.offlineWorkWhileWriting);
  take(next.offlineWorkStarted, c.offlineWorkStarted);
  // These run after every take, so a clear flag wins over an offlineError or offlineNotice value
  // given in the same change.
  if (c.clearOfflineError) next.offlineError.reset();
  if (c.clearOfflineNotice) next.offlineNotice.reset();
  return next;
}

}  // namespace orbel
