#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "core/state/cubit.h"
#include "features/app_update/app_update_entry.h"

class QLabel;
class QToolButton;

namespace orbel {

class AppUpdateCubit;
class AppUpdateState;
class OneShotTimer;
class UpdateCheckButton;

// The fourth page: the product, its version and the update button. A click checks for an
// update and offers it (or says there is none); holding the button for two seconds looks for an
// internal debug build instead.
class AboutPage : public QWidget {
  Q_OBJECT
 public:
  // Opens the update prompt for an entry (internal: the debug-build form).
  using PromptOpener = std::function<void(QWidget* parent, const AppUpdateEntry& entry, bool internal)>;

  static constexpr std::chrono::milliseconds kHoldForInternal{2000};

  AboutPage(AppUpdateCubit& updates, PromptOpener openPrompt, QWidget* parent = nullptr);
  ~AboutPage() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void render(const AppUpdateState& state);
  void runCheck();
  void runInternalCheck();
  void onPressed();
  void onReleased();
  void onClicked();

  AppUpdateCubit& updates_;
  PromptOpener openPrompt_;
  ListenerHandle listener_;
  std::unique_ptr<OneShotTimer> holdTimer_;
  bool heldLongEnough_ = false;
  QLabel* title_;
  QLabel* icon_;
  QLabel* name_;
  QLabel* version_;
  UpdateCheckButton* button_;
  QLabel* description_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbel
