/*
 * Shows a modal progress dialog while the engraver homes, and the user cannot dismiss it. One
 * outcome is reported from whichever path ends first: the home command's reply, the time-out timer
 * or the stop button. finish is the single exit for all three. Its finished_ flag turns later
 * arrivals into no-ops, and it stops the timer, records the outcome, emits finishedHoming and
 * closes the dialog. runHoming creates the dialog, deletes it on close, and turns a false outcome
 * into a warning alert on the parent; a stop (none) or a success shows nothing.
 */
#include "features/device/homing_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "features/device/grbl_runtime_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

HomingDialog::HomingDialog(GrblRuntimeCubit& runtime, std::unique_ptr<OneShotTimer> timeout, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      runtime_(runtime),
      timeout_(std::move(timeout)) {
  setObjectName(QStringLiteral("homingDialog"));
  setModal(true);
  const AppLocalizations& l10n = AppLocalizations::of();
  setWindowTitle(l10n.homeHoming());
  auto* layout = new QVBoxLayout(this);
  auto* progress = new QProgressBar(this);
  // A 0..0 range makes the bar an indeterminate busy indicator, because homing reports no
  // progress.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  layout->addWidget(progress);
  text_ = new QLabel(l10n.homeHomingRunning(), this);
  text_->setWordWrap(true);
  layout->addWidget(text_);
  stop_ = new QPushButton(l10n.homeStopHoming(), this);
  stop_->setObjectName(QStringLiteral("homingStop"));
  stop_->setAutoDefault(false);
  layout->addWidget(stop_, 0, Qt::AlignRight);
  // Stopping sends a soft reset and ends with none, for which runHoming shows no alert.
  connect(stop_, &QPushButton::clicked, this, [this] {
    runtime_.softReset();
    finish(std::nullopt);
  });
}

HomingDialog::~HomingDialog() = default;

void HomingDialog::start() {
  open();
  // The timer is armed as the command goes out, so a machine that never answers still ends the
  // dialog with false after kTimeout.
  timeout_->start(kTimeout, [this] { finish(false); });
  runDetached(run(this, &runtime_));
}

// Static with a QPointer: the dialog may already be closed and deleted by the timer or the stop
// path before home() resumes, and then the late result is dropped. Any exception counts as a
// failure.
QCoro::Task<void> HomingDialog::run(QPointer<HomingDialog> self, GrblRuntimeCubit* runtime) {
  bool ok = false;
  try {
    const GrblCommandResult result = co_await runtime->home();
    ok = result.ok;
  } catch (...) {
    ok = false;
  }
  if (self) self->finish(ok);
}

void HomingDialog::finish(std::optional<bool> outcome) {
  if (finished_) return;
  finished_ = true;
  timeout_->stop();
  outcome_ = outcome;
  Q_EMIT finishedHoming(outcome);
  // Only true accepts; both false and none reject.
  done(outcome.value_or(false) ? QDialog::Accepted : QDialog::Rejected);
}

void HomingDialog::reject() {
  // Only the outcome closes it: not Escape, not the window's close button.
  if (finished_) QDialog::reject();
}

void HomingDialog::keyPressEvent(QKeyEvent* event) {
  // Escape is swallowed here as well, so QDialog's default key handling never sees it.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void runHoming(GrblRuntimeCubit& runtime, std::unique_ptr<OneShotTimer> timeout, QWidget* parent) {
  auto* dialog = new HomingDialog(runtime, std::move(timeout), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The parent is the connection's context, so the handler goes away together with the parent.
  QObject::connect(dialog, &HomingDialog::finishedHoming, parent, [parent](std::optional<bool> outcome) {
    if (!outcome || *outcome) return;
    const AppLocalizations& l10n = AppLocalizations::of();
    auto* alert = new QMessageBox(QMessageBox::Warning, l10n.homeHoming(), l10n.homeHomingError(),
                                  QMessageBox::NoButton, parent);
    alert->setObjectName(QStringLiteral("homingErrorAlert"));
    alert->addButton(l10n.commonOk(), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
  });
  dialog->start();
}

}  // namespace orbel
