/*
 * Builds one modal prompt whose widgets, texts and buttons depend on its kind, and keeps it in
 * step with the firmware holder through a listener registered in the constructor. build creates
 * the widgets once; retranslate fills texts and enablement from the holder's current state and
 * runs again on each state change and language change. Buttons either act on the holder directly
 * (ignore the version, answer the retry question) or close the prompt and open the firmware
 * dialog. For the verification question, answered_ makes sure the holder gets at most one answer,
 * whether it comes from a button, Escape or the question vanishing.
 */
#include "features/firmware/firmware_prompt_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/theme/app_colors.h"
#include "core/ui/version_transition.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Minimum width; build allows growth to one and a half times this, 630.
constexpr int kPromptWidth = 420;

// The button's text is left empty here and set in retranslate.
QPushButton* makeButton(const char* name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

// build must run before retranslate, which writes into the widgets it creates; the listener comes
// last so no state change reaches a half-built prompt.
FirmwarePromptDialog::FirmwarePromptDialog(FirmwarePromptKind kind, FirmwareCubit& firmware,
                                           SettingsCubit& settings, QWidget* parent)
    : QDialog(parent), kind_(kind), firmware_(firmware), settings_(settings) {
  setObjectName(QStringLiteral("FirmwarePromptDialog"));
  setModal(true);
  build();
  retranslate();
  watch_ = firmware_.listen([this](const FirmwareState& state) {
    // The question went away without this prompt (answered elsewhere, or the holder closed).
    if (kind_ == FirmwarePromptKind::verifyRetry && !state.verifyRetryReason && !answered_) {
      // Set before closing so a late button click cannot answer a question the holder no longer
      // asks. QDialog::reject is called directly, skipping the override, which would send a
      // cancel.
      answered_ = true;
      QDialog::reject();
      return;
    }
    // The repair prompt closes itself once no application is missing any more.
    if (kind_ == FirmwarePromptKind::repair && !state.deviceIncomplete()) {
      QDialog::reject();
      return;
    }
    // Otherwise refresh, which for example enables the flash button when machineBusy clears.
    retranslate();
  });
}

FirmwarePromptDialog::~FirmwarePromptDialog() = default;

// open returns at once. Because of WA_DeleteOnClose the returned pointer dangles once the prompt
// closes, which is why the presenter keeps it in a QPointer.
FirmwarePromptDialog* FirmwarePromptDialog::present(FirmwarePromptKind kind, FirmwareCubit& firmware,
                                                    SettingsCubit& settings, QWidget* parent) {
  auto* prompt = new FirmwarePromptDialog(kind, firmware, settings, parent);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt->open();
  return prompt;
}

void FirmwarePromptDialog::build() {
  setMinimumWidth(kPromptWidth);
  setMaximumWidth(kPromptWidth * 3 / 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(12);

  auto* head = new QHBoxLayout;
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("FirmwarePromptIcon"));
  // Update offers get an arrow; repair and the verification question get a warning icon.
  const QStyle::StandardPixmap pixmap =
      kind_ == FirmwarePromptKind::update ? QStyle::SP_ArrowUp : QStyle::SP_MessageBoxWarning;
  icon_->setPixmap(style()->standardIcon(pixmap).pixmap(28, 28));
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("FirmwarePromptTitle"));
  title_->setWordWrap(true);
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  head->addWidget(icon_, 0, Qt::AlignTop);
  head->addWidget(title_, 1);
  layout->addLayout(head);

  content_ = new QVBoxLayout;
  content_->setSpacing(8);
  layout->addLayout(content_);
  // Plain text, so catalogue strings are never read as rich-text markup.
  const auto addLabel = [this](const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    content_->addWidget(label);
    return label;
  };
  // versions_ and note_ exist only for the update prompt; retranslate touches them only in that
  // case.
  if (kind_ == FirmwarePromptKind::update) {
    versions_ = new VersionTransition(QString(), QString(), this);
    versions_->setObjectName(QStringLiteral("FirmwarePromptVersions"));
    content_->addWidget(versions_);
    note_ = addLabel("FirmwarePromptReleaseNote");
  }
  body_ = addLabel("FirmwarePromptBody");
  detail_ = addLabel("FirmwarePromptDetail");
  if (kind_ == FirmwarePromptKind::repair) {
    QFont small = detail_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    detail_->setFont(small);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Only the update prompt has a tertiary button; the other kinds leave it null, and the loop
  // below skips it.
  switch (kind_) {
    case FirmwarePromptKind::update:
      secondary_ = makeButton("FirmwarePromptIgnore", this);
      tertiary_ = makeButton("FirmwarePromptLater", this);
      primary_ = makeButton("FirmwarePromptUpdateNow", this);
      connect(secondary_, &QPushButton::clicked, this, [this] {
        firmware_.ignoreCurrent();
        QDialog::accept();
      });
      connect(tertiary_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
      connect(primary_, &QPushButton::clicked, this, &FirmwarePromptDialog::openFirmwareDialog);
      break;
    case FirmwarePromptKind::repair:
      secondary_ = makeButton("FirmwarePromptClose", this);
      primary_ = makeButton("FirmwarePromptRepair", this);
      connect(secondary_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
      connect(primary_, &QPushButton::clicked, this, &FirmwarePromptDialog::openFirmwareDialog);
      break;
    case FirmwarePromptKind::verifyRetry:
      secondary_ = makeButton("FirmwarePromptCancelUpdate", this);
      primary_ = makeButton("FirmwarePromptReflash", this);
      connect(secondary_, &QPushButton::clicked, this, [this] { answerRetry(false); });
      connect(primary_, &QPushButton::clicked, this, [this] { answerRetry(true); });
      break;
  }
  // Added after the stretch, so the buttons sit at the right in this order, with the primary one
  // last.
  for (QPushButton* button : {secondary_, tertiary_, primary_}) {
    if (button != nullptr) buttons->addWidget(button);
  }
  // Every kind sets primary_, so Enter always triggers the main action.
  primary_->setDefault(true);
  layout->addLayout(buttons);
}

void FirmwarePromptDialog::retranslate() {
  const AppLocalizations& t = AppLocalizations::of();
  const FirmwareState& state = firmware_.state();
  QPalette warning = title_->palette();
  switch (kind_) {
    case FirmwarePromptKind::update: {
      title_->setText(t.firmwareUpdateFound());
      const FirmwareBundle* latest = state.latest();
      // The current-version label shows the legacy text when the installed firmware is invalid.
      const QString current = state.installedInvalid() ? t.firmwareLegacy() : firmwareInstalledLabel(state);
      // With no latest bundle, the "new" side is built from an empty version.
      versions_->setTexts(t.versionNewLabel(latest ? firmwareBundleText(*latest) : QString()),
                          t.versionCurrentLabel(current));
      const QString note = latest ? latest->releaseNote.trimmed() : QString();
      note_->setText(note);
      // A blank or whitespace-only release note hides its label.
      note_->setVisible(!note.isEmpty());
      body_->setText(t.firmwareUpdateRecommended());
      detail_->hide();
      secondary_->setText(t.updateIgnoreVersion());
      tertiary_->setText(t.updateLater());
      primary_->setText(t.firmwareUpdateNow());
      // Flashing waits for the machine to be free.
      primary_->setEnabled(!state.machineBusy);
      break;
    }
    case FirmwarePromptKind::repair:
      title_->setText(t.firmwareIncompleteTitle());
      body_->setText(t.firmwareIncompleteCannotStart());
      detail_->setText(t.firmwareIncompleteExplanation());
      detail_->show();
      secondary_->setText(t.commonClose());
      primary_->setText(t.firmwareRepair());
      primary_->setEnabled(!state.machineBusy);
      break;
    case FirmwarePromptKind::verifyRetry:
      title_->setText(t.firmwareVerifyFailedTitle());
      // Without a reason the body keeps its earlier text; the listener closes the prompt in that
      // case anyway.
      if (state.verifyRetryReason) body_->setText(t.firmwareVerifyFailedBody(*state.verifyRetryReason));
      detail_->hide();
      secondary_->setText(t.firmwareCancelUpdate());
      primary_->setText(t.firmwareReflashWhole());
      break;
  }
  // Non-update prompts tint the icon label's window text with the theme's warning colour.
  if (kind_ != FirmwarePromptKind::update) {
    warning.setColor(QPalette::WindowText, AppColors::of().warning);
    icon_->setPalette(warning);
  }
  setWindowTitle(title_->text());
}

// The owner is read before accept, so the firmware dialog opens over the window the prompt was
// shown on, with startAtOnce so flashing begins without another click.
void FirmwarePromptDialog::openFirmwareDialog() {
  QWidget* owner = parentWidget();
  QDialog::accept();
  FirmwareDialog::present(firmware_, settings_, /*startAtOnce=*/true, owner);
}

// answered_ is set before resolveVerifyRetry, so if the holder clears the reason and notifies at
// once, the listener only re-texts and does not reject a second time. Reflash accepts; cancel
// rejects.
void FirmwarePromptDialog::answerRetry(bool reflash) {
  if (answered_) return;
  answered_ = true;
  firmware_.resolveVerifyRetry(reflash);
  if (reflash) {
    QDialog::accept();
  } else {
    QDialog::reject();
  }
}

// Escape and the close button arrive here; for the verification question they count as cancelling
// the update.
void FirmwarePromptDialog::reject() {
  if (kind_ == FirmwarePromptKind::verifyRetry) {
    answerRetry(false);
    return;
  }
  QDialog::reject();
}

// Re-texts on a language switch before Qt handles the event.
void FirmwarePromptDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

}  // namespace orbel
