#pragma once

#include <QWidget>
#include <functional>

#include "core/state/cubit.h"
#include "features/device/grbl_runtime_state.h"
#include "features/job/online_progress_card.h"

class QMenu;
class QStackedLayout;
class QToolButton;

namespace orbel {

class GrblRuntimeCubit;
class OfflineJobCard;

// The green Start control at the bottom of the home page, with its upward menu (send to device,
// save to file, position preview, job settings). While a job streams it turns into the online
// card, while an offline job is in any phase into the offline card.
class StartJobButton : public QWidget {
  Q_OBJECT
 public:
  enum class Shown { idle, online, offline };

  struct Actions {
    std::function<void()> start;
    std::function<void()> sendToDevice;
    std::function<void()> saveToFile;
    std::function<void()> positionPreview;
    std::function<void()> jobSettings;
  };

  StartJobButton(GrblRuntimeCubit& runtime, Actions actions, OnlineProgressCard::Now now = {},
                 QWidget* parent = nullptr);
  ~StartJobButton() override;

  Shown shown() const { return shown_; }
  // The planned duration of the job just streamed, for its card's remaining time.
  void setStreamEstimate(double seconds) { online_->setEstimate(seconds); }
  OnlineProgressCard* onlineCard() const { return online_; }
  OfflineJobCard* offlineCard() const { return offline_; }
  QMenu* menu() const { return menu_; }

  // The size of what is shown now, not of the largest page.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The part of the runtime state this control shows; it re-renders only when it changes.
  struct View {
    bool streaming = false;
    bool paused = false;
    std::int64_t done = 0, inFlight = 0, total = 0, doneChars = 0, inFlightChars = 0, totalChars = 0;
    StreamOutcome outcome = StreamOutcome::none;
    std::optional<QString> failure;
    std::int64_t refused = 0;
    bool attached = false;
    OfflineJobPhase phase = OfflineJobPhase::none;
    std::int64_t acked = 0, sent = 0, offlineTotal = 0, drops = 0, retransmits = 0, reconnects = 0;
    std::int64_t workDone = 0, workTotal = 0;
    RuvaWorkState workState = RuvaWorkState::idle;
    bool offlinePaused = false, suspended = false, workStarted = false, adopted = false;
    double speed = 0;
    std::optional<QString> error, notice;
    std::optional<GrblState> machine;

    bool operator==(const View&) const = default;
    static View of(const GrblRuntimeState& state);
  };

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render(const GrblRuntimeState& state);
  void retranslate();
  void openMenu();

  GrblRuntimeCubit& runtime_;
  Actions actions_;
  QStackedLayout* stack_;
  QWidget* idle_;
  QToolButton* start_;
  QToolButton* more_;
  QMenu* menu_;
  OnlineProgressCard* online_;
  OfflineJobCard* offline_;
  Shown shown_ = Shown::idle;
  std::optional<View> view_;
  ListenerHandle listener_;
};

}  // namespace orbel
