/*
 * Builds a modal dialog of three checkboxes that write straight into SettingsCubit and mirror its
 * state back. Each box's toggled signal calls the matching setter. A listener on the cubit re-runs
 * render, which reads the current state and sets the boxes with their signals blocked, so a change
 * never echoes back as another setter call. Done only accepts the dialog; there is nothing left to
 * save then, because every toggle has already been applied.
 */
#include "features/job/job_settings_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/settings_cubit.h"
#include "core/ui/app_icons.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Bold section heading; the constructor also uses it for the dialog title and then enlarges that
// one by 1.25.
QLabel* section(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// Explanation under a checkbox: wrapped, indented 24 px to sit under the box's text, set at 90 %
// of the font size and drawn in the placeholder colour.
QLabel* hint(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setIndent(24);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.9);
  label->setFont(font);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

}  // namespace

JobSettingsDialog::JobSettingsDialog(SettingsCubit& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  const AppLocalizations& l10n = AppLocalizations::of();
  setObjectName(QStringLiteral("JobSettingsDialog"));
  setWindowTitle(l10n.jobSettingsTitle());
  setModal(true);
  setMinimumWidth(420);
  setMaximumWidth(560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(8);
  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(appIcon(AppIcon::settings).pixmap(QSize(24, 24), devicePixelRatioF()));
  header->addWidget(icon);
  auto* title = section(l10n.jobSettingsTitle(), this);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.25);
  title->setFont(big);
  header->addWidget(title, 1);
  layout->addLayout(header);

  layout->addWidget(section(l10n.jobSettingsReliableSection(), this));
  verify_ = new QCheckBox(l10n.jobSettingsVerifyWrite(), this);
  verify_->setObjectName(QStringLiteral("jobSettingsVerifyWrite"));
  layout->addWidget(verify_);
  layout->addWidget(hint(l10n.jobSettingsVerifyWriteHint(), this));
  workWhileWriting_ = new QCheckBox(l10n.jobSettingsWorkWhileWriting(), this);
  workWhileWriting_->setObjectName(QStringLiteral("jobSettingsWorkWhileWriting"));
  layout->addWidget(workWhileWriting_);
  layout->addWidget(hint(l10n.jobSettingsWorkWhileWritingHint(), this));
  layout->addSpacing(8);
  layout->addWidget(section(l10n.jobSettingsStartSection(), this));
  confirm_ = new QCheckBox(l10n.jobSettingsConfirmBeforeStart(), this);
  confirm_->setObjectName(QStringLiteral("jobSettingsConfirmBeforeStart"));
  layout->addWidget(confirm_);
  layout->addWidget(hint(l10n.jobSettingsConfirmBeforeStartHint(), this));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* done = new QPushButton(l10n.actionDone(), this);
  done->setObjectName(QStringLiteral("jobSettingsDone"));
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(done);
  layout->addLayout(buttons);

  // Toggles write through at once; the cubit then notifies the listener below, which calls render
  // with the new state.
  connect(verify_, &QCheckBox::toggled, this, [this](bool on) { settings_.setFlowVerifyOnWrite(on); });
  connect(workWhileWriting_, &QCheckBox::toggled, this,
          [this](bool on) { settings_.setFlowWorkWhileWriting(on); });
  connect(confirm_, &QCheckBox::toggled, this, [this](bool on) { settings_.setConfirmBeforeStart(on); });
  // Initial fill from the stored state, done before the listener is registered.
  render();
  // Any settings change re-renders the boxes, whether it came from this dialog or from elsewhere.
  listener_ = settings_.listen([this](const SettingsState&) { render(); });
}

void JobSettingsDialog::render() {
  const SettingsState& s = settings_.state();
  // Blocking all three boxes keeps setChecked from emitting toggled, which would call the setters
  // again from inside a settings notification.
  const QSignalBlocker a(verify_), b(workWhileWriting_), c(confirm_);
  verify_->setChecked(s.flowVerifyOnWrite());
  workWhileWriting_->setChecked(s.flowWorkWhileWriting());
  confirm_->setChecked(s.confirmBeforeStart());
}

}  // namespace orbel
