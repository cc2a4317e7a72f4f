#pragma once

#include <chrono>
#include <functional>

#include "features/device/grbl_runtime_state.h"
#include "features/job/job_card.h"
#include "features/job/stream_eta.h"

namespace orbel {

class GrblRuntimeCubit;

// The card of a streamed job: progress of the lines answered and in flight, the measured speed
// and time left, Pause/Resume and Stop; once the stream has ended, how it ended until the user
// dismisses it. Renders what the runtime holds; its only memory is the rate measurement.
class OnlineProgressCard : public JobCard {
  Q_OBJECT
 public:
  using Now = std::function<StreamEta::Clock::time_point()>;

  explicit OnlineProgressCard(GrblRuntimeCubit& runtime, Now now = {}, QWidget* parent = nullptr);

  // Whether the card has something to show for this state (a stream running or an outcome not
  // yet dismissed).
  static bool shows(const GrblRuntimeState& state);
  void render(const GrblRuntimeState& state);
  // The planned duration of the job that runs now; the remaining time starts from it.
  void setEstimate(std::optional<double> seconds);

  // The remaining-time line as shown; empty while unknown.
  QString remainingText() const { return remaining_; }

 private:
  void renderRunning(const GrblRuntimeState& state);
  void renderEnded(const GrblRuntimeState& state);
  void askStop();

  GrblRuntimeCubit& runtime_;
  Now now_;
  StreamEta eta_;
  QString remaining_;
  bool stopAsked_ = false;
};

}  // namespace orbel
