/*
 * Builds the settings row for the parking place: two number fields that show the stored location
 * resolved against the current work area, a quick-pick button that opens ParkingPickerDialog, and
 * a note. area() recomputes the work area from the connection and the profile cache on every call,
 * so field checks, commits and refills all use the present area. Two listeners keep the row
 * current. A settings change refills only when the stored location differs from shown_. A
 * connection change acts only when the phase, session or profile revision moved. Each write to the
 * store is done with setParking and followed by refill.
 */
#include "features/settings/parking_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "connection/device/grbl_profile_cache.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_number_text.h"
#include "core/settings/settings_row_rules.h"
#include "features/device/connection_cubit.h"
#include "features/device/connection_parking_area.h"
#include "features/settings/number_field.h"
#include "features/settings/parking_picker_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

ParkingRow::ParkingRow(SettingsCubit& settings, ConnectionCubit& connection, const GrblProfileCache& cache,
                       QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      connection_(connection),
      cache_(cache),
      phase_(connection.state().phase),
      session_(connection.session().get()),
      profileRevision_(connection.state().profileRevision) {
  setObjectName(QStringLiteral("ParkingRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("settingsParkingTitle"));
  title_->setWordWrap(true);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  layout->addWidget(title_);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("settingsParkingHint"));
  hint_->setWordWrap(true);
  layout->addWidget(hint_);

  auto* fields = new QHBoxLayout;
  xLabel_ = new QLabel(QStringLiteral("X"), this);
  x_ = new NumberField(kFieldWidth, true, this);
  x_->setObjectName(QStringLiteral("parkingX"));
  yLabel_ = new QLabel(QStringLiteral("Y"), this);
  y_ = new NumberField(kFieldWidth, true, this);
  y_->setObjectName(QStringLiteral("parkingY"));
  // Buddies tie each axis label to its field for keyboard and accessibility focus.
  xLabel_->setBuddy(x_);
  yLabel_->setBuddy(y_);
  quick_ = new QPushButton(this);
  quick_->setObjectName(QStringLiteral("settingsParkingQuick"));
  quick_->setAutoDefault(false);
  // No icon set is bundled yet: the style's own detail-view icon stands in for a grid.
  quick_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  fields->addWidget(xLabel_);
  fields->addWidget(x_);
  fields->addSpacing(12);
  fields->addWidget(yLabel_);
  fields->addWidget(y_);
  fields->addSpacing(12);
  fields->addWidget(quick_);
  fields->addStretch();
  layout->addLayout(fields);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("parkingNotConnected"));
  note_->setWordWrap(true);
  layout->addWidget(note_);

  x_->setAcceptableCheck(
      [this](const QString& text) { return settings_rows::parkingFieldAcceptable(text, area().width); });
  y_->setAcceptableCheck(
      [this](const QString& text) { return settings_rows::parkingFieldAcceptable(text, area().height); });
  // Both fields commit through the same method, which always takes the X and Y texts together.
  connect(x_, &NumberField::committed, this, &ParkingRow::commitFields);
  connect(y_, &NumberField::committed, this, &ParkingRow::commitFields);
  connect(quick_, &QPushButton::clicked, this, &ParkingRow::openPicker);

  // Only a change of the place re-fills: other settings change while the user may be typing here.
  settingsListener_ = settings_.listen([this](const SettingsState& s) {
    if (s.parking() != shown_) refill();
  });
  connectionListener_ = connection_.listen([this](const DeviceConnectionState& s) {
    // The session is read as a raw pointer and only compared with the last one seen.
    const void* session = connection_.session().get();
    // Any other connection update leaves the row alone, so the fields are not refilled while
    // someone may be typing.
    if (s.phase == phase_ && session == session_ && s.profileRevision == profileRevision_) return;
    phase_ = s.phase;
    session_ = session;
    profileRevision_ = s.profileRevision;
    // A custom place stays where it is; presets move with the work area. The note follows the
    // area's source either way.
    if (settings_.state().parking().anchor != ParkingAnchor::custom) {
      refill();
    } else {
      showNote();
    }
  });
  retranslate();
  refill();
}

ParkingRow::~ParkingRow() {
  // A field that still has focus loses it while the base class tears the children down, and
  // would commit into this half-destroyed row.
  x_->disconnect(this);
  y_->disconnect(this);
}

ParkingPickerDialog* ParkingRow::picker() const {
  return picker_;
}

ParkingArea ParkingRow::area() const {
  return parkingAreaFor(connection_, cache_);
}

void ParkingRow::refill() {
  shown_ = settings_.state().parking();
  // A preset is stored as an anchor, and resolving it against the current area size gives the X
  // and Y shown. A custom place is resolved too.
  const QPointF at = shown_.resolve(area().size());
  x_->fill(formatFieldNumber(at.x()));
  y_->fill(formatFieldNumber(at.y()));
  showNote();
}

void ParkingRow::showNote() {
  // The note shows only for a preset while the area is not from the device; a custom place never
  // shows it.
  note_->setVisible(!area().fromDevice && settings_.state().parking().anchor != ParkingAnchor::custom);
}

void ParkingRow::commitFields() {
  // The rules get the stored location, the area and both raw texts, and they return the location
  // to store.
  const ParkingLocation next =
      settings_rows::commitParking(settings_.state().parking(), area(), x_->text(), y_->text());
  settings_.setParking(next);
  // The holder drops an unchanged location without telling anyone; the fields still show what
  // is stored, not what was typed.
  refill();
}

void ParkingRow::openPicker() {
  // picker_ is a QPointer, so it reads null again once the delete-on-close dialog is destroyed. A
  // second click while the picker is open does nothing.
  if (picker_) return;
  auto* dialog = new ParkingPickerDialog(area(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  picker_ = dialog;
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    if (const std::optional<ParkingAnchor> anchor = dialog->chosen()) {
      // copyWith replaces only the anchor of the stored location. A rejected dialog, or an accept
      // without a chosen anchor, leaves the setting untouched.
      settings_.setParking(settings_.state().parking().copyWith(*anchor));
      refill();
    }
  });
  // open() shows the dialog window-modal and returns at once; the choice arrives later through the
  // accepted handler.
  dialog->open();
}

void ParkingRow::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  title_->setText(l10n.settingsParking());
  hint_->setText(l10n.settingsParkingHint());
  quick_->setText(l10n.settingsParkingQuick());
  note_->setText(l10n.parkingNotConnected());
  // The axis letter is added, so the two fields have different accessible names.
  x_->setAccessibleName(l10n.settingsParking() + QStringLiteral(" X"));
  y_->setAccessibleName(l10n.settingsParking() + QStringLiteral(" Y"));
}

void ParkingRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace orbel
