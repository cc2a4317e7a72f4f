/*
 * Builds the JobDialog for each job question and notice: every factory sets a fixed object name,
 * icon and tone, adds body text, rows and advice in order, then the buttons. The dialog is
 * returned unopened; the caller shows it and reads the answer, which is true only when the filled
 * confirm button was pressed. Start confirmations carry a hidden estimate label that setEstimate
 * fills later by finding it through its object name. The preparing dialog is a plain modal QDialog
 * that ignores Escape and close requests, so code must end it with accept, reject, done, hide or
 * deletion.
 */
#include "features/job/job_confirmations.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "features/job/job_dialog.h"
#include "features/job/job_formats.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

using Tone = JobDialog::Tone;

// Shorthand for the current localized string catalogue.
const AppLocalizations& strings() {
  return AppLocalizations::of();
}

// The line is there from the start, hidden until the duration is known: the question opens
// while the job is still being built.
void addEstimate(JobDialog* dialog, std::optional<double> seconds) {
  // Added empty, under the object name setEstimate searches for; setEstimate then hides it at once
  // when no valid duration is given.
  dialog->addText(QString(), QStringLiteral("JobEstimate"));
  JobConfirmations::setEstimate(dialog, seconds);
}

// A dialog nothing but its own end closes: no Escape, no close button.
class PreparingDialog : public QDialog {
 public:
  // CustomizeWindowHint without further hints leaves the window frame with no close button.
  explicit PreparingDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("JobPreparingDialog"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    auto* spinner = new QProgressBar(this);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(64);
    spinner->setTextVisible(false);
    layout->addWidget(spinner);
    auto* text = new QLabel(strings().startJobPreparingContent(), this);
    text->setObjectName(QStringLiteral("JobPreparingText"));
    layout->addWidget(text, 1);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Escape is swallowed here because QDialog's default handler would reject the dialog.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
  }
  // Ignoring the event means window-manager close requests and close() leave the dialog open.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

JobDialog* JobConfirmations::blocked(QWidget* parent, const JobBlockReason& reason, bool disconnected) {
  // A lost link gets the link-off icon, the warning tone and a second, reconnect button; it is the
  // only button that yields true.
  auto* dialog = new JobDialog(parent, QStringLiteral("JobBlockedDialog"),
                               disconnected ? AppIcon::linkOff : AppIcon::info,
                               disconnected ? Tone::warning : Tone::info, reason.title);
  dialog->addText(reason.body, QStringLiteral("JobBlockedBody"));
  if (disconnected) {
    dialog->addAcknowledge(strings().actionKnow());
    dialog->addConfirm(strings().actionReconnectNow());
  } else {
    dialog->addAcknowledge(strings().actionKnow());
  }
  return dialog;
}

JobDialog* JobConfirmations::openContours(QWidget* parent, const OpenContourReport& report) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobOpenContoursDialog"), AppIcon::info, Tone::info,
                               strings().confirmOpenContoursTitle());
  // The acknowledgement-free pair Cancel and Continue: continuing with open contours is an
  // explicit choice.
  dialog->addText(JobConfirmTexts::openContoursBody(report));
  dialog->addAdvice(strings().confirmOpenContoursHint());
  dialog->addCancel(strings().commonCancel());
  dialog->addConfirm(strings().actionContinue());
  return dialog;
}

JobDialog* JobConfirmations::outOfRange(QWidget* parent, const OutOfRangeTexts& texts,
                                        const QString& confirmLabel) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobOutOfRangeDialog"), AppIcon::warning, Tone::warning,
                               texts.title);
  dialog->addText(texts.body);
  dialog->addRows({{strings().confirmDeviceTravel(), texts.travel},
                   {strings().confirmJobRange(), texts.range},
                   {strings().confirmOverflow(), texts.overflow}});
  dialog->addAdvice(texts.advice);
  dialog->addCancel(strings().commonCancel());
  // An empty confirmLabel falls back to the generic "start anyway" label.
  dialog->addConfirm(confirmLabel.isEmpty() ? strings().confirmStartAnyway() : confirmLabel, Tone::warning);
  return dialog;
}

JobDialog* JobConfirmations::startJob(QWidget* parent, std::optional<double> estimateSeconds) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobStartDialog"), AppIcon::play, Tone::success,
                               strings().confirmStartTitle());
  // The safety text comes before the estimate line, which stays hidden until a duration is known.
  dialog->addText(strings().confirmStartJobSafety());
  addEstimate(dialog, estimateSeconds);
  dialog->addCancel(strings().commonCancel());
  dialog->addConfirm(strings().startJobConfirmStart(), Tone::success);
  return dialog;
}

JobDialog* JobConfirmations::startJobUnsupported(QWidget* parent, std::optional<double> estimateSeconds) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobStartUnsupportedDialog"), AppIcon::warning,
                               Tone::warning, strings().confirmStartTitle());
  dialog->addText(strings().confirmUnsupportedBody());
  // The tinted box takes the dialog's warning tone as its background tint.
  dialog->addTintedBox(strings().confirmUnsupportedUpgradeAdvice(),
                       strings().confirmUnsupportedUpgradeDetail());
  dialog->addText(strings().confirmStartJobSafety());
  addEstimate(dialog, estimateSeconds);
  dialog->addCancel(strings().commonCancel());
  dialog->addConfirm(strings().startJobConfirmStart(), Tone::warning);
  return dialog;
}

JobDialog* JobConfirmations::storageFallback(QWidget* parent, const FlowPlanRejected& rejection) {
  // The texts are chosen by the rejection kind; the confirm button lets the job continue by
  // streaming.
  const JobNotice notice = JobConfirmTexts::storageFallback(rejection);
  auto* dialog = new JobDialog(parent, QStringLiteral("JobStorageFallbackDialog"), AppIcon::warning,
                               Tone::warning, notice.title);
  dialog->addText(notice.body, QStringLiteral("JobStorageBody"));
  dialog->addAdvice(notice.hint);
  dialog->addCancel(strings().commonCancel());
  dialog->addConfirm(strings().startJobConfirmStart(), Tone::warning);
  return dialog;
}

JobDialog* JobConfirmations::flowRejected(QWidget* parent, const FlowPlanRejected& rejection) {
  const JobNotice notice = JobConfirmTexts::flowRejected(rejection);
  auto* dialog = new JobDialog(parent, QStringLiteral("JobFlowRejectedDialog"), AppIcon::warning,
                               Tone::warning, notice.title);
  dialog->addText(notice.body, QStringLiteral("JobFlowRejectedBody"));
  dialog->addAdvice(notice.hint);
  // Only an acknowledge button, so asking this dialog always yields false.
  dialog->addAcknowledge(strings().actionKnow());
  return dialog;
}

JobDialog* JobConfirmations::constantLaserPower(QWidget* parent) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobConstantPowerDialog"), AppIcon::warning,
                               Tone::warning, strings().confirmM3Title());
  dialog->addText(strings().confirmM3Body());
  dialog->addCancel(strings().commonCancel());
  // Enabling constant power needs the filled confirm; cancelling keeps it off.
  dialog->addConfirm(strings().confirmM3EnableAnyway(), Tone::warning);
  return dialog;
}

JobDialog* JobConfirmations::previewCollision(QWidget* parent, const Rect& rect, const QSizeF& workArea) {
  const OutOfRangeTexts texts = JobConfirmTexts::previewCollision(rect, workArea);
  auto* dialog = new JobDialog(parent, QStringLiteral("JobPreviewCollisionDialog"), AppIcon::warning,
                               Tone::warning, texts.title);
  dialog->addText(texts.body);
  // Same rows as the out-of-range warning, but labelled as a preview range and with a fixed
  // confirm text.
  dialog->addRows({{strings().confirmDeviceTravel(), texts.travel},
                   {strings().confirmPreviewRange(), texts.range},
                   {strings().confirmOverflow(), texts.overflow}});
  dialog->addAdvice(texts.advice);
  dialog->addCancel(strings().commonCancel());
  dialog->addConfirm(strings().confirmPreviewAnyway(), Tone::warning);
  return dialog;
}

JobDialog* JobConfirmations::stopOnline(QWidget* parent) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobStopOnlineDialog"), AppIcon::stop, Tone::danger,
                               strings().actionStop());
  dialog->addText(strings().offlineConfirmStopOnline());
  dialog->addCancel(strings().commonCancel());
  // Online and offline stops differ only in object name and body text.
  dialog->addConfirm(strings().actionStop(), Tone::danger);
  return dialog;
}

JobDialog* JobConfirmations::stopOfflineWork(QWidget* parent) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobStopOfflineDialog"), AppIcon::stop, Tone::danger,
                               strings().actionStop());
  dialog->addText(strings().offlineConfirmStopWorking());
  dialog->addCancel(strings().commonCancel());
  dialog->addConfirm(strings().actionStop(), Tone::danger);
  return dialog;
}

JobDialog* JobConfirmations::cancelBurningUpload(QWidget* parent) {
  auto* dialog = new JobDialog(parent, QStringLiteral("JobCancelBurningDialog"), AppIcon::warning,
                               Tone::danger, strings().offlineCancelAndStop());
  dialog->addText(strings().offlineConfirmCancelBurning());
  // Here the cancel button means keep the job running; only the danger-filled button cancels and
  // stops.
  dialog->addCancel(strings().offlineContinueJob());
  dialog->addConfirm(strings().offlineCancelAndStop(), Tone::danger);
  return dialog;
}

JobDialog* JobConfirmations::gcodeFile(QWidget* parent, const GcodeFilePayload& payload,
                                       const GcodeFileSummary& summary, const GcodeFileSendPlan& plan) {
  auto* dialog = new JobDialog(parent, QStringLiteral("GcodeFileDialog"), AppIcon::description, Tone::info,
                               strings().gcodeFileDialogTitle());
  // At most about two lines: a longer name is cut with an ellipsis in the middle.
  const QFontMetrics metrics(dialog->font());
  // elidedText measures a single line, so the name is cut to twice the width and then wraps onto
  // about two lines.
  dialog->addText(metrics.elidedText(payload.name, Qt::ElideMiddle, 2 * 440),
                  QStringLiteral("GcodeFileName"));
  std::vector<std::pair<QString, QString>> rows{{strings().gcodeFileSize(), fmtJobSize(payload.bytes.size())},
                                                {strings().gcodeFileLines(), QString::number(summary.lines)}};
  // The burn area row always appears: its range when the summary found one, otherwise the no-burn
  // text.
  if (summary.burn)
    rows.emplace_back(strings().gcodeFileBurnArea(), JobConfirmTexts::range(*summary.burn));
  else
    rows.emplace_back(strings().gcodeFileBurnArea(), strings().gcodeFileNoBurn());
  dialog->addRows(rows);
  dialog->addText(strings().gcodeFileDialogBody());
  dialog->addAdvice(strings().gcodeFileUncheckedHint());
  if (!payload.looksLikeGcode)
    dialog->addText(strings().gcodeFileLooksWrong(), QStringLiteral("GcodeFileLooksWrong"));
  // Offline mode takes precedence; the fallback text is shown only for a plan that can still be
  // sent.
  if (plan.offlinePossible) {
    dialog->addText(strings().gcodeFileModeOffline(), QStringLiteral("GcodeFileMode"));
  } else if (plan.sendable() && plan.fallbackText) {
    dialog->addText(*plan.fallbackText, QStringLiteral("GcodeFileMode"));
  }
  if (plan.tooLargeText) dialog->addText(*plan.tooLargeText, QStringLiteral("GcodeFileTooLarge"));
  // A plan that cannot be sent says so and gets an acknowledge button instead of the confirm, so
  // asking it yields false.
  if (!plan.sendable())
    dialog->addText(strings().gcodeFileCannotSend(), QStringLiteral("GcodeFileCannotSend"));
  dialog->addCancel(strings().commonCancel());
  if (plan.sendable()) {
    dialog->addConfirm(strings().gcodeFileStartNow(), Tone::success);
  } else {
    dialog->addAcknowledge(strings().actionKnow());
  }
  return dialog;
}

void JobConfirmations::setEstimate(QDialog* dialog, std::optional<double> seconds) {
  // Any dialog without a JobEstimate label, or a null dialog, makes this a no-op.
  auto* line = dialog ? dialog->findChild<QLabel*>(QStringLiteral("JobEstimate")) : nullptr;
  if (!line) return;
  // Only a finite, positive duration counts: none, zero, a negative value or NaN clears and hides
  // the line.
  const bool known = seconds && std::isfinite(*seconds) && *seconds > 0;
  line->setText(known ? strings().confirmEstimatedTime(fmtDuration(*seconds)) : QString());
  line->setVisible(known);
  // An open dialog is resized to fit the new line; hiding the line leaves its size unchanged.
  if (known && dialog->isVisible()) dialog->adjustSize();
}

QDialog* JobConfirmations::preparing(QWidget* parent) {
  // Returned without a delete-on-close attribute, so the caller owns and removes it.
  return new PreparingDialog(parent);
}

}  // namespace orbel
