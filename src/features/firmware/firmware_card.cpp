/*
 * Builds the card's widgets once in the constructor, then redraws all their texts, fonts and
 * visibility from the firmware cubit's current state in render(). render runs three ways: at
 * construction, on each state change through the listener kept in watch_, and on a language
 * change. The version row follows the check phase, while the preview line, badge and progress
 * button follow flags of the same state. The check button starts a check in the background and
 * opens the firmware dialog straight away; the progress button only opens the dialog.
 */
#include "features/firmware/firmware_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/theme/app_colors.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_dialog.h"
#include "features/firmware/firmware_screen_model.h"
#include "l10n/app_localizations.h"

namespace orbel {

// Both cubits are held by reference, so they must outlive the card.
FirmwareCard::FirmwareCard(FirmwareCubit& firmware, SettingsCubit& settings, QWidget* parent)
    : QFrame(parent), firmware_(firmware), settings_(settings) {
  setObjectName(QStringLiteral("FirmwareCard"));
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("FirmwareCardTitle"));
  QFont titleFont = title_->font();
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  incomplete_ = new QLabel(this);
  incomplete_->setObjectName(QStringLiteral("FirmwareCardIncomplete"));
  incomplete_->setWordWrap(true);
  QPalette warning = incomplete_->palette();
  warning.setColor(QPalette::WindowText, AppColors::of().warning);
  incomplete_->setPalette(warning);
  auto* row = new QHBoxLayout;
  rowLabel_ = new QLabel(this);
  rowValue_ = new QLabel(this);
  rowValue_->setObjectName(QStringLiteral("FirmwareCardVersion"));
  rowValue_->setWordWrap(true);
  rowValue_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  row->addWidget(rowLabel_);
  // Stretch factor 1 gives the value all spare width, so the label keeps its natural size and long
  // values wrap at the trailing edge.
  row->addWidget(rowValue_, 1);
  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("FirmwareCardPreview"));
  preview_->setWordWrap(true);

  auto* actions = new QHBoxLayout;
  check_ = new QPushButton(this);
  check_->setObjectName(QStringLiteral("FirmwareCardCheck"));
  // The dot beside the button's label when something needs the user.
  badge_ = new QLabel(QStringLiteral("●"), this);
  badge_->setObjectName(QStringLiteral("FirmwareCardBadge"));
  QPalette dot = badge_->palette();
  dot.setColor(QPalette::WindowText, QColor(0xE5, 0x39, 0x35));
  badge_->setPalette(dot);
  viewProgress_ = new QPushButton(this);
  viewProgress_->setObjectName(QStringLiteral("FirmwareCardViewProgress"));
  viewProgress_->setFlat(true);
  actions->addWidget(check_);
  actions->addWidget(badge_, 0, Qt::AlignTop);
  // The stretch pushes the progress button to the far end of the action row.
  actions->addStretch();
  actions->addWidget(viewProgress_);
  connect(check_, &QPushButton::clicked, this, &FirmwareCard::checkAndOpen);
  // Unlike the check button, this reopens the dialog without starting a new check.
  connect(viewProgress_, &QPushButton::clicked, this,
          [this] { FirmwareDialog::present(firmware_, settings_, false, window()); });

  layout->addWidget(title_);
  layout->addWidget(incomplete_);
  layout->addLayout(row);
  layout->addWidget(preview_);
  layout->addLayout(actions);
  // The first render fills the widgets from the state as it stands when the card is built.
  render();
  // The listener ignores the state it is given and re-reads the cubit in render().
  watch_ = firmware_.listen([this](const FirmwareState&) { render(); });
}

FirmwareCard::~FirmwareCard() = default;

void FirmwareCard::render() {
  // Every text is fetched again on each call, so the same method also serves language changes.
  const AppLocalizations& t = AppLocalizations::of();
  const FirmwareState& state = firmware_.state();
  title_->setText(t.firmwareTitle());
  incomplete_->setText(t.firmwareIncompleteHint());
  incomplete_->setVisible(state.deviceIncomplete());
  rowLabel_->setText(t.firmwareVersion());
  QFont valueFont = rowValue_->font();
  // Bold is reset first, so only a finished check whose row is emphasised shows bold; otherwise
  // bold from an earlier render would stick.
  valueFont.setBold(false);
  switch (state.checkPhase) {
    case FirmwareCheckPhase::done: {
      const FirmwareCardRow row = firmwareCardRow(state);
      rowValue_->setText(row.text);
      valueFont.setBold(row.emphasised);
      break;
    }
    case FirmwareCheckPhase::checking:
      rowValue_->setText(t.appUpdateChecking());
      break;
    case FirmwareCheckPhase::failed:
      // The cubit's own error text wins; the short generic text is shown only when it has none.
      rowValue_->setText(state.checkError.value_or(t.firmwareCheckFailedShort()));
      break;
    case FirmwareCheckPhase::idle:
      rowValue_->setText(t.firmwareNotChecked());
      break;
  }
  rowValue_->setFont(valueFont);
  preview_->setText(t.firmwarePreviewUpdate());
  // The preview hint appears only after a finished check that found no regular update but a
  // preview one, so it never competes with a real update.
  preview_->setVisible(state.checkPhase == FirmwareCheckPhase::done && !state.hasUpdate() &&
                       state.hasPreviewUpdate());
  const bool repair = state.deviceIncomplete();
  check_->setText(repair ? t.firmwareRepair() : t.firmwareCheckUpdate());
  check_->setIcon(style()->standardIcon(repair ? QStyle::SP_BrowserReload : QStyle::SP_ArrowUp));
  // Disabled while a check runs or a flash is in progress, which keeps a second check from
  // starting on top of either.
  check_->setEnabled(state.checkPhase != FirmwareCheckPhase::checking && !state.updating);
  badge_->setVisible(state.needsAttention());
  viewProgress_->setText(t.firmwareViewProgress());
  viewProgress_->setVisible(state.updating);
}

void FirmwareCard::checkAndOpen() {
  // runDetached starts the check without awaiting it, so the dialog opens at once and follows the
  // check through the cubit's state.
  runDetached(firmware_.check());
  FirmwareDialog::present(firmware_, settings_, false, window());
}

void FirmwareCard::changeEvent(QEvent* event) {
  // Texts are rebuilt before the event reaches the base class.
  if (event->type() == QEvent::LanguageChange) render();
  QFrame::changeEvent(event);
}

}  // namespace orbel
