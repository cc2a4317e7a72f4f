/*
 * Shows the firmware screen's package row: a fixed label on the left and, on the right, either a
 * plain value text or a version transition widget. The constructor builds both right-hand widgets
 * once. Each render call refills the texts from the FirmwareState and shows exactly one of the two
 * widgets.
 */
#include "features/firmware/firmware_version_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/ui/version_transition.h"
#include "features/firmware/firmware_screen_model.h"
#include "l10n/app_localizations.h"

namespace orbel {

FirmwareVersionRow::FirmwareVersionRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FirmwareVersionRow"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("FirmwareVersionRowLabel"));
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("FirmwareVersionRowValue"));
  value_->setWordWrap(true);
  value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  transition_ = new VersionTransition(QString(), QString(), this);
  transition_->setObjectName(QStringLiteral("FirmwareVersionRowTransition"));
  layout->addWidget(label_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  // The value label takes twice the stretch of the spacer before it, so a long wrapped message
  // gets most of the free width.
  layout->addWidget(value_, 2);
  layout->addWidget(transition_);
}

void FirmwareVersionRow::render(const FirmwareState& state) {
  const AppLocalizations& t = AppLocalizations::of();
  label_->setText(t.firmwarePackage());
  const FirmwareBundle* latest = state.latest();
  QString plain;
  if (latest == nullptr) {
    plain = t.firmwareNoAvailablePackageWith(firmwareInstalledLabel(state));
  } else if (!state.installedInvalid() && !state.hasUpdate()) {
    plain = firmwareInstalledLabel(state);
  }
  // The plain text stays empty only when a latest bundle exists and the installed one is invalid
  // or has an update, and that empty text is what selects the transition.
  const bool showTransition = plain.isEmpty();
  if (showTransition) {
    // An invalid installation is shown as the legacy text, not as its installed label.
    const QString current = state.installedInvalid() ? t.firmwareLegacy() : firmwareInstalledLabel(state);
    transition_->setTexts(t.versionNewLabel(firmwareBundleText(*latest)), t.versionCurrentLabel(current));
  }
  value_->setText(plain);
  value_->setVisible(!showTransition);
  transition_->setVisible(showTransition);
}

}  // namespace orbel
