/*
 * Builds and drives the modal firmware dialog: a stack of seven pages picked by firmwareDialogView
 * from the firmware holder's state, a log shared by the flashing and failure pages, and a row of
 * buttons built from firmwareDialogButtons. Each state change the holder publishes calls render,
 * which fills only the page on show and redraws the log and buttons only when they differ from
 * what is shown. Buttons go through act to the holder's check, flash, ignore and dismiss calls,
 * with checks and flashes run detached. While a flash runs, the close button, Escape and window
 * closing are all refused.
 */
#include "features/firmware/firmware_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "core/theme/app_colors.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_version_row.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Plain-text format shows catalogue and error text literally, with no markup read into it.
QLabel* wrapped(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A page of one icon beside one text.
QWidget* iconPage(QStyle::StandardPixmap icon, QLabel* text, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 8, 0, 8);
  auto* mark = new QLabel(page);
  mark->setPixmap(page->style()->standardIcon(icon).pixmap(24, 24));
  row->addWidget(mark, 0, Qt::AlignTop);
  // Reparents the label into the page; several labels are created with the dialog as parent and
  // moved here.
  text->setParent(page);
  row->addWidget(text, 1);
  return page;
}

// Colours through the palette's WindowText; renderVersions undoes it by putting back the dialog's
// own palette.
void setWarningColour(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, AppColors::of().warning);
  label->setPalette(palette);
}

// Compares channel, bundle version and bin keys; used to find the selected bundle again after the
// package list is refilled.
bool sameBundle(const FirmwareBundle& a, const FirmwareBundle& b) {
  return a.channelCode == b.channelCode && a.bundleVersion == b.bundleVersion && a.binKeys == b.binKeys;
}

}  // namespace

FirmwareDialog::FirmwareDialog(FirmwareCubit& firmware, SettingsCubit& settings, bool startAtOnce,
                               QWidget* parent)
    : QDialog(parent), firmware_(firmware), settings_(settings), startAtOnce_(startAtOnce) {
  setObjectName(QStringLiteral("FirmwareDialog"));
  setModal(true);
  // Wiping the GRBL settings is a choice for one flash, never carried over.
  settings_.setFirmwareEraseEeprom(false);
  // Preselects the latest bundle when there is one; otherwise selected_ stays empty until a
  // package is picked.
  if (const FirmwareBundle* latest = firmware_.state().latest()) selected_ = *latest;
  build();
  render();
  // The handle in watch_ keeps the subscription; every published state redraws the dialog.
  watch_ = firmware_.listen([this](const FirmwareState&) { render(); });
}

FirmwareDialog::~FirmwareDialog() = default;

FirmwareDialog* FirmwareDialog::present(FirmwareCubit& firmware, SettingsCubit& settings, bool startAtOnce,
                                        QWidget* parent) {
  auto* dialog = new FirmwareDialog(firmware, settings, startAtOnce, parent);
  // With WA_DeleteOnClose and open(), the dialog is window-modal without blocking and frees itself
  // on close, so the returned pointer is only valid until then.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

void FirmwareDialog::build() {
  // Width is fixed; height follows the page on show through adjustSize in render.
  setFixedWidth(kWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 12, 20, 16);
  layout->setSpacing(10);

  auto* head = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("FirmwareDialogTitle"));
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("FirmwareDialogClose"));
  close_->setAutoRaise(true);
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  connect(close_, &QToolButton::clicked, this, &FirmwareDialog::reject);
  head->addWidget(title_, 1);
  head->addWidget(close_);
  layout->addLayout(head);

  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_);

  // flashing
  auto* flashing = new QWidget(pages_);
  auto* flashingLayout = new QVBoxLayout(flashing);
  flashingLayout->setContentsMargins(0, 0, 0, 0);
  stepText_ = wrapped("FirmwareStepText", flashing);
  auto* bar = new QHBoxLayout;
  progress_ = new QProgressBar(flashing);
  progress_->setObjectName(QStringLiteral("FirmwareProgress"));
  // A range of 0 to 1000 gives tenths of a percent when the overall fraction is scaled by 1000.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  percent_ = new QLabel(flashing);
  percent_->setObjectName(QStringLiteral("FirmwarePercent"));
  bar->addWidget(progress_, 1);
  bar->addWidget(percent_);
  flashWarning_ = wrapped("FirmwareFlashWarning", flashing);
  setWarningColour(flashWarning_);
  replugHint_ = wrapped("FirmwareReplugHint", flashing);
  setWarningColour(replugHint_);
  flashingLayout->addWidget(stepText_);
  flashingLayout->addLayout(bar);
  flashingLayout->addWidget(flashWarning_);
  flashingLayout->addWidget(replugHint_);

  // Parented to the dialog for now; iconPage moves it into the failure page below.
  failureText_ = wrapped("FirmwareFailureText", this);
  failureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* success = new QWidget(pages_);
  auto* successLayout = new QVBoxLayout(success);
  successLayout->setContentsMargins(0, 0, 0, 0);
  doneText_ = wrapped("FirmwareDoneText", success);
  successLayout->addWidget(iconPage(QStyle::SP_DialogApplyButton, doneText_, success));
  doneVersions_ = new FirmwareVersionRow(success);
  doneVersions_->setObjectName(QStringLiteral("FirmwareDoneVersionRow"));
  successLayout->addWidget(doneVersions_);
  idleHint_ = wrapped("FirmwareCheckHint", this);
  auto* checking = new QWidget(pages_);
  auto* checkingLayout = new QVBoxLayout(checking);
  auto* spinner = new QProgressBar(checking);
  spinner->setObjectName(QStringLiteral("FirmwareCheckingSpinner"));
  // A range of 0 to 0 turns the bar into a busy indicator with no value.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  checkingText_ = wrapped("FirmwareCheckingText", checking);
  checkingLayout->addWidget(spinner);
  checkingLayout->addWidget(checkingText_);
  checkError_ = wrapped("FirmwareCheckError", this);

  // Page order follows FirmwareDialogView.
  pages_->addWidget(flashing);
  pages_->addWidget(iconPage(QStyle::SP_MessageBoxCritical, failureText_, pages_));
  pages_->addWidget(success);
  pages_->addWidget(iconPage(QStyle::SP_MessageBoxInformation, idleHint_, pages_));
  pages_->addWidget(checking);
  pages_->addWidget(iconPage(QStyle::SP_DriveNetIcon, checkError_, pages_));
  // The versions page comes last, matching its place in FirmwareDialogView.
  pages_->addWidget(buildVersionsPage());

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("FirmwareLog"));
  log_->setReadOnly(true);
  // The log grows between 120 and 180 pixels and scrolls beyond that.
  log_->setMinimumHeight(120);
  log_->setMaximumHeight(180);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(log_);

  buttons_ = new QHBoxLayout;
  // The stretch at index 0 pushes buttons to the trailing side; renderButtons keeps it and
  // replaces only what follows.
  buttons_->addStretch();
  layout->addLayout(buttons_);
}

QWidget* FirmwareDialog::buildVersionsPage() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  versionsNote_ = wrapped("FirmwareVersionsNote", page);
  versionRow_ = new FirmwareVersionRow(page);
  releaseNote_ = wrapped("FirmwareReleaseNote", page);
  previewLine_ = wrapped("FirmwarePreviewLine", page);
  busyNote_ = wrapped("FirmwareBusyNote", page);
  setWarningColour(busyNote_);
  auto* divider = new QFrame(page);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);
  advancedToggle_ = new QToolButton(page);
  advancedToggle_->setObjectName(QStringLiteral("FirmwareAdvancedToggle"));
  advancedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  advancedToggle_->setAutoRaise(true);
  // Only the local flag flips; render then shows or hides the section, and the buttons may change
  // since they depend on it.
  connect(advancedToggle_, &QToolButton::clicked, this, [this] {
    advancedExpanded_ = !advancedExpanded_;
    render();
  });

  advanced_ = new QWidget(page);
  auto* advanced = new QVBoxLayout(advanced_);
  advanced->setContentsMargins(0, 0, 0, 0);
  advancedHint_ = wrapped("FirmwareAdvancedHint", advanced_);
  noPackage_ = wrapped("FirmwareNoPackage", advanced_);
  auto* pick = new QHBoxLayout;
  packageLabel_ = new QLabel(advanced_);
  packages_ = new QComboBox(advanced_);
  packages_->setObjectName(QStringLiteral("FirmwarePackageCombo"));
  packages_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Item data holds the index into previewBundles, not the row, because rows are listed in
  // reverse; the range check skips an index the current list no longer has.
  connect(packages_, &QComboBox::activated, this, [this](int index) {
    const int at = packages_->itemData(index).toInt();
    const auto& bundles = firmware_.state().previewBundles;
    if (at >= 0 && at < static_cast<int>(bundles.size())) selected_ = bundles[static_cast<std::size_t>(at)];
    render();
  });
  pick->addWidget(packageLabel_);
  pick->addWidget(packages_, 1);
  eraseGrbl_ = new QCheckBox(advanced_);
  eraseGrbl_->setObjectName(QStringLiteral("FirmwareEraseGrbl"));
  // A toggle writes the erase choice to settings at once; renderVersions sets the box under a
  // signal blocker so redrawing never writes back.
  connect(eraseGrbl_, &QCheckBox::toggled, this,
          [this](bool checked) { settings_.setFirmwareEraseEeprom(checked); });
  eraseGrblHint_ = wrapped("FirmwareEraseGrblHint", advanced_);
  QFont small = eraseGrblHint_->font();
  // The hint is drawn at 0.9 of the normal size.
  small.setPointSizeF(small.pointSizeF() * 0.9);
  eraseGrblHint_->setFont(small);
  advanced->addWidget(advancedHint_);
  advanced->addWidget(noPackage_);
  advanced->addLayout(pick);
  advanced->addWidget(eraseGrbl_);
  advanced->addWidget(eraseGrblHint_);

  layout->addWidget(versionsNote_);
  layout->addWidget(versionRow_);
  layout->addWidget(releaseNote_);
  layout->addWidget(previewLine_);
  layout->addWidget(busyNote_);
  layout->addWidget(divider);
  layout->addWidget(advancedToggle_, 0, Qt::AlignLeading);
  layout->addWidget(advanced_);
  return page;
}

// Texts are set on every render so a language change shows at once; retranslated forces the
// buttons to be rebuilt.
void FirmwareDialog::render(bool retranslated) {
  const AppLocalizations& t = AppLocalizations::of();
  const FirmwareState& state = firmware_.state();
  const FirmwareDialogView view = firmwareDialogView(state);
  title_->setText(t.firmwareUpdateTitle());
  setWindowTitle(t.firmwareUpdateTitle());
  close_->setToolTip(t.commonClose());
  close_->setAccessibleName(t.commonClose());
  // The close button hides while a flash runs.
  close_->setVisible(!state.updating);
  // The page index is the view's enum value, so page order in build must match the enumerators.
  pages_->setCurrentIndex(static_cast<int>(view));

  switch (view) {
    case FirmwareDialogView::flashing:
      renderFlashing(state);
      break;
    case FirmwareDialogView::failure:
      failureText_->setText(*state.failure);
      break;
    case FirmwareDialogView::success:
      doneText_->setText(t.firmwareUpdateDone());
      doneVersions_->render(state);
      break;
    case FirmwareDialogView::idle:
      idleHint_->setText(t.firmwareCheckHint());
      break;
    case FirmwareDialogView::checking:
      checkingText_->setText(t.firmwareChecking());
      break;
    case FirmwareDialogView::failed:
      // Falls back to a short generic text when the check left no message.
      checkError_->setText(state.checkError.value_or(t.firmwareCheckFailedShort()));
      break;
    case FirmwareDialogView::versions:
      renderVersions(state);
      break;
  }
  // The log shows only while flashing and after a failed flash.
  const bool showLog = view == FirmwareDialogView::flashing || view == FirmwareDialogView::failure;
  log_->setVisible(showLog);
  if (showLog) renderLog(state.log);
  renderButtons(state, retranslated);
  // Pages differ in height, so the dialog refits after each render.
  adjustSize();
}

void FirmwareDialog::renderFlashing(const FirmwareState& state) {
  const AppLocalizations& t = AppLocalizations::of();
  stepText_->setText(firmwareStepText(state));
  // A fraction of 0.4235 becomes 423 on the 0 to 1000 bar.
  progress_->setValue(static_cast<int>(state.overallProgress() * 1000));
  percent_->setText(firmwarePercentText(state));
  flashWarning_->setText(t.firmwareFlashWarning());
  replugHint_->setText(t.firmwareDeviceNotReappeared());
  // The updater asks for the replug and goes straight on to wait for the board again: the hint
  // stays until the board is back (a step past the restart) or the flash ends.
  const bool restarting = state.step == FirmwareStep::needReplug ||
                          state.step == FirmwareStep::waitingSystem ||
                          state.step == FirmwareStep::reconnecting;
  // The hint latches: set at needReplug, kept through waitingSystem and reconnecting, cleared on
  // any other step. needReplug, then waitingSystem, keeps it; the step after reconnecting clears
  // it. A restart without needReplug never shows it.
  replugAsked_ = state.step == FirmwareStep::needReplug || (replugAsked_ && restarting);
  replugHint_->setVisible(replugAsked_);
}

void FirmwareDialog::renderVersions(const FirmwareState& state) {
  const AppLocalizations& t = AppLocalizations::of();
  // An incomplete device gets a warning note; otherwise the dialog's palette is restored to drop a
  // warning colour left by an earlier render.
  if (state.deviceIncomplete()) {
    versionsNote_->setText(t.firmwareIncompleteRepairHint());
    setWarningColour(versionsNote_);
  } else {
    versionsNote_->setText(state.hasUpdate() ? QString() : t.firmwareAlreadyLatest());
    versionsNote_->setPalette(palette());
  }
  // The note hides when empty, which is when the device is complete and an update is on offer.
  versionsNote_->setVisible(!versionsNote_->text().isEmpty());
  versionRow_->render(state);
  // The release note shows only with an update, and latest() is read only then.
  const QString note = state.hasUpdate() ? state.latest()->releaseNote.trimmed() : QString();
  releaseNote_->setText(note);
  releaseNote_->setVisible(!note.isEmpty());
  // The preview line appears only when there is no regular update but a preview one.
  const bool previewOnly = !state.hasUpdate() && state.hasPreviewUpdate();
  previewLine_->setText(previewOnly ? t.firmwarePreviewUpdateTo(firmwareBundleText(*state.previewLatest()))
                                    : QString());
  previewLine_->setVisible(previewOnly);
  busyNote_->setText(t.firmwareMachineBusy());
  busyNote_->setVisible(state.machineBusy);

  advancedToggle_->setText(t.firmwareAdvancedOptions());
  // Under right to left the collapsed arrow points the other way.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  advancedToggle_->setArrowType(advancedExpanded_ ? Qt::DownArrow : (rtl ? Qt::LeftArrow : Qt::RightArrow));
  advanced_->setVisible(advancedExpanded_);
  advancedHint_->setText(t.firmwareAdvancedHint());
  noPackage_->setText(t.firmwareNoAvailablePackage());
  packageLabel_->setText(t.firmwarePackage());
  const bool anyPackage = !state.previewBundles.empty();
  noPackage_->setVisible(!anyPackage);
  packageLabel_->setVisible(anyPackage);
  packages_->setVisible(anyPackage);
  fillPackages(state);
  eraseGrbl_->setText(t.firmwareEraseGrblConfig());
  // Blocks toggled so setting the box from settings does not write the same value back.
  const QSignalBlocker quiet(eraseGrbl_);
  eraseGrbl_->setChecked(settings_.state().firmwareEraseEeprom());
  eraseGrblHint_->setText(t.firmwareEraseGrblConfigHint());
}

// Rows run from the last bundle to the first, each keeping its original index as item data. With
// three bundles and selected_ equal to bundles[0], the loop visits 2, 1, 0 and the selection lands
// on row 2.
void FirmwareDialog::fillPackages(const FirmwareState& state) {
  const QSignalBlocker quiet(packages_);
  packages_->clear();
  const auto& bundles = state.previewBundles;
  int current = -1;
  for (int i = static_cast<int>(bundles.size()) - 1; i >= 0; --i) {
    const FirmwareBundle& bundle = bundles[static_cast<std::size_t>(i)];
    QString text = firmwareBundleText(bundle);
    // installedInvalid is checked first, so installedBundle is read only when it is usable.
    const bool installed = !state.installedInvalid() &&
                           state.installedBundle->channelCode == bundle.channelCode &&
                           state.installedBundle->version == bundle.bundleVersion;
    if (installed) text += AppLocalizations::of().firmwareCurrentSuffix();
    if (selected_ && sameBundle(*selected_, bundle)) current = packages_->count();
    packages_->addItem(text, i);
  }
  packages_->setCurrentIndex(current);
  // A selection no longer in the list is dropped, so buttons built from selected_.has_value()
  // follow suit.
  if (current < 0) selected_.reset();
}

void FirmwareDialog::renderLog(const QStringList& log) {
  if (log == shownLog_) return;
  const bool extends = log.size() > shownLog_.size() && log.mid(0, shownLog_.size()) == shownLog_;
  if (extends) {
    for (qsizetype i = shownLog_.size(); i < log.size(); ++i) log_->appendPlainText(log[i]);
  } else {
    log_->setPlainText(log.join(QLatin1Char('\n')));
  }
  shownLog_ = log;
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void FirmwareDialog::renderButtons(const FirmwareState& state, bool retranslated) {
  const std::vector<FirmwareDialogButton> wanted =
      firmwareDialogButtons(state, advancedExpanded_, selected_.has_value());
  // Buttons are rebuilt only when the wanted list changes or after a language or direction change.
  if (wanted == shownButtons_ && !retranslated) return;
  shownButtons_ = wanted;
  // Index 0 is the stretch and stays; every button after it is removed.
  while (buttons_->count() > 1) {
    QLayoutItem* item = buttons_->takeAt(1);
    // The button may be the one whose click led here: it goes once its signal has returned.
    if (QWidget* old = item->widget()) {
      old->hide();
      // Clearing the name keeps lookups by object name from finding an old button before its
      // deferred deletion.
      old->setObjectName(QString());
      old->deleteLater();
    }
    delete item;
  }
  const AppLocalizations& t = AppLocalizations::of();
  using A = FirmwareDialogAction;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const FirmwareDialogButton& wantedButton = wanted[i];
    auto* button = new QPushButton(this);
    QString name;
    QString text;
    switch (wantedButton.action) {
      case A::dismiss:
        name = QStringLiteral("FirmwareDismiss"), text = t.commonClose();
        break;
      case A::recheck:
        name = QStringLiteral("FirmwareRecheck"), text = t.firmwareRecheck();
        break;
      case A::done:
        name = QStringLiteral("FirmwareDone"), text = t.actionDone();
        break;
      case A::retry:
        name = QStringLiteral("FirmwareRetry"), text = t.firmwareRetry();
        break;
      case A::flashSelected:
        name = QStringLiteral("FirmwareFlashSelected"), text = t.firmwareFlashSelected();
        break;
      case A::selectPackage:
        name = QStringLiteral("FirmwareSelectPackage"), text = t.firmwareSelectPackage();
        break;
      case A::repair:
        name = QStringLiteral("FirmwareRepair"), text = t.firmwareRepair();
        button->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        break;
      case A::ignore:
        name = QStringLiteral("FirmwareIgnore"), text = t.updateIgnoreVersion();
        break;
      case A::updateNow:
        name = QStringLiteral("FirmwareUpdateNow"), text = t.firmwareUpdateNow();
        break;
      case A::reflash:
        name = QStringLiteral("FirmwareReflash"), text = t.firmwareReflash();
        break;
      case A::updateToPreview:
        name = QStringLiteral("FirmwareUpdateToPreview"), text = t.firmwareUpdateToPreview();
        break;
    }
    button->setObjectName(name);
    button->setText(text);
    button->setEnabled(wantedButton.enabled);
    button->setAutoDefault(false);
    // The last button is the default one; autoDefault is off so focus does not move the default
    // elsewhere.
    button->setDefault(i + 1 == wanted.size());
    const A action = wantedButton.action;
    // The action is captured by value, so the button acts as built even if the state changes
    // afterwards.
    connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
    buttons_->addWidget(button);
    button->show();  // at once, not when the layout gets round to it
  }
}

void FirmwareDialog::act(FirmwareDialogAction action) {
  using A = FirmwareDialogAction;
  const FirmwareState& state = firmware_.state();
  switch (action) {
    case A::dismiss:
      firmware_.dismissResult();
      break;
    case A::recheck:
      // Recheck clears the shown result before starting a fresh check.
      firmware_.dismissResult();
      runDetached(firmware_.check());
      break;
    case A::done:
      firmware_.dismissResult();
      accept();
      break;
    case A::retry:
      runDetached(firmware_.check());
      break;
    case A::flashSelected:
      startFlash(selected_ ? &*selected_ : nullptr);
      break;
    case A::selectPackage:
      // selectPackage starts nothing here.
      break;
    case A::repair:
    case A::updateToPreview:
      // Repair and preview updates both flash the latest preview bundle.
      startFlash(state.previewLatest());
      break;
    case A::ignore:
      firmware_.ignoreCurrent();
      // Ignoring records the current update and closes the dialog.
      accept();
      break;
    case A::updateNow:
    case A::reflash:
      startFlash(state.latest());
      break;
  }
}

void FirmwareDialog::startFlash(const FirmwareBundle* bundle) {
  // No bundle, a running flash or a busy machine is ignored quietly; flash itself checks busy and
  // connection again.
  if (bundle == nullptr || firmware_.state().updating || firmware_.state().machineBusy) return;
  // The flash runs detached; its progress reaches the dialog only through the state listener.
  runDetached(firmware_.flash(*bundle));
}

void FirmwareDialog::reject() {
  // Escape and the close button do nothing while a flash runs.
  if (firmware_.state().updating) return;
  QDialog::reject();
}

void FirmwareDialog::closeEvent(QCloseEvent* event) {
  if (firmware_.state().updating) {
    // Closing the window is ignored while a flash runs, like reject.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void FirmwareDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent fires on every show; started_ makes the automatic flash happen once per dialog.
  if (!startAtOnce_ || started_) return;
  started_ = true;
  // After the first frame, so the dialog is on screen before the flash takes over.
  QTimer::singleShot(0, this, [this] { startFlash(firmware_.state().latest()); });
}

void FirmwareDialog::changeEvent(QEvent* event) {
  // Both events redraw with retranslated set, so button texts and the toggle's arrow direction
  // follow.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) render(true);
  QDialog::changeEvent(event);
}

}  // namespace orbel
