#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "connection/protocol/grbl/grbl_status.h"
#include "connection/protocol/ruva/ruva_work_state.h"

namespace orbel {

// Where an offline job is in its life.
enum class OfflineJobPhase { none, uploading, reconnecting, starting, working, saved, done, failed };

// How the last online job ended.
enum class StreamOutcome {
  none,
  completed,
  // Every line was sent, but the device refused some of them: not a clean completion.
  completedWithRefusals,
  cancelled,
  // Ended early: an alarm, a lock-out, a lost link or an abort; see streamFailure.
  failed,
};

// Something the user must be told about the machine that no job card shows.
enum class RuntimeWarning {
  none,
  // A stop could not be sent: the machine may still be running.
  stopNotSent,
  // The weak framing beam could not be switched off: it may still be on.
  beamMayBeOn,
};

// Everything that happens on an attached GRBL engraver: the last status, the online job, the
// framing run and the offline job. The initial value is also the detached state.
struct GrblRuntimeState {
  bool attached = false;
  std::optional<GrblStatus> status;
  bool streaming = false;
  bool paused = false;
  // Every line of the online job is answered, but the machine has not yet been seen standing
  // idle with an empty planner: it may still be moving, the laser may still be on. The job stays
  // `streaming` (and can be stopped) until then.
  bool streamFinishing = false;
  bool jogPreviewing = false;
  std::int64_t streamTotal = 0;
  std::int64_t streamDone = 0;
  std::int64_t streamInFlight = 0;
  std::int64_t streamTotalChars = 0;
  std::int64_t streamDoneChars = 0;
  std::int64_t streamInFlightChars = 0;
  // Lines of the current or last online job the device refused.
  std::int64_t streamRefused = 0;
  StreamOutcome streamOutcome = StreamOutcome::none;
  // Why the last online job failed (the alarm or reply that ended it).
  std::optional<QString> streamFailure;
  RuntimeWarning warning = RuntimeWarning::none;

  OfflineJobPhase offlinePhase = OfflineJobPhase::none;
  std::int64_t offlineSent = 0;
  std::int64_t offlineAcked = 0;
  std::int64_t offlineTotal = 0;
  std::int64_t offlineDropCount = 0;
  std::int64_t offlineRetransmits = 0;
  std::int64_t offlineReconnects = 0;
  double offlineSpeed = 0.0;
  bool offlineSuspended = false;
  bool offlineAdopted = false;
  std::optional<QString> offlineNotice;
  std::int64_t offlineWorkDone = 0;
  std::int64_t offlineWorkTotal = 0;
  RuvaWorkState offlineWorkState = RuvaWorkState::idle;
  bool offlinePaused = false;
  std::optional<QString> offlineError;
  std::int64_t offlineStartAddr = 0;
  bool offlineWorkWhileWriting = false;
  bool offlineWorkStarted = false;

  bool operator==(const GrblRuntimeState&) const = default;

  // An online job streams, or an offline job is on its way or running.
  bool jobRunning() const;
  double offlineUploadProgress() const;
  double offlineWorkProgress() const;

  // The arguments of copyWith: an absent field keeps its value. The optional texts change only when
  // given (a given none clears them); the clear flags set them to none.
  struct Changes {
    std::optional<bool> attached;
    std::optional<std::optional<GrblStatus>> status;
    std::optional<bool> streaming;
    std::optional<bool> paused;
    std::optional<bool> streamFinishing;
    std::optional<bool> jogPreviewing;
    std::optional<std::int64_t> streamTotal;
    std::optional<std::int64_t> streamDone;
    std::optional<std::int64_t> streamInFlight;
    std::optional<std::int64_t> streamTotalChars;
    std::optional<std::int64_t> streamDoneChars;
    std::optional<std::int64_t> streamInFlightChars;
    std::optional<std::int64_t> streamRefused;
    std::optional<StreamOutcome> streamOutcome;
    std::optional<std::optional<QString>> streamFailure;
    std::optional<RuntimeWarning> warning;
    std::optional<OfflineJobPhase> offlinePhase;
    std::optional<std::int64_t> offlineSent;
    std::optional<std::int64_t> offlineAcked;
    std::optional<std::int64_t> offlineTotal;
    std::optional<std::int64_t> offlineDropCount;
    std::optional<std::int64_t> offlineRetransmits;
    std::optional<std::int64_t> offlineReconnects;
    std::optional<double> offlineSpeed;
    std::optional<bool> offlineSuspended;
    std::optional<bool> offlineAdopted;
    std::optional<std::optional<QString>> offlineNotice;
    std::optional<std::int64_t> offlineWorkDone;
    std::optional<std::int64_t> offlineWorkTotal;
    std::optional<RuvaWorkState> offlineWorkState;
    std::optional<bool> offlinePaused;
    std::optional<std::optional<QString>> offlineError;
    std::optional<std::int64_t> offlineStartAddr;
    std::optional<bool> offlineWorkWhileWriting;
    std::optional<bool> offlineWorkStarted;
    bool clearOfflineError = false;
    bool clearOfflineNotice = false;
  };

  GrblRuntimeState copyWith(const Changes& changes) const;
};

}  // namespace orbel
