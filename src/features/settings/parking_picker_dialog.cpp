/*
 * Builds a modal dialog that offers five parking anchors as buttons laid out like the machine bed.
 * Each button shows its localized name and the position it resolves to in the given area. Clicking
 * a button stores its anchor in chosen_ and accepts the dialog; Cancel rejects it and leaves
 * chosen_ empty. retranslate sets every text, including each button's position line, and runs
 * again on language change. The area is copied once at construction, so everything shown uses that
 * one area.
 */
#include "features/settings/parking_picker_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/parking_location.h"
#include "core/settings/settings_number_text.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The enum's top anchors are the back of the bed, so topLeft gets a "BackLeft" name. The custom
// anchor has no button in this dialog and falls through to the fallback name.
QString objectNameOf(ParkingAnchor anchor) {
  switch (anchor) {
    case ParkingAnchor::topLeft:
      return QStringLiteral("parkingPickBackLeft");
    case ParkingAnchor::topRight:
      return QStringLiteral("parkingPickBackRight");
    case ParkingAnchor::bottomLeft:
      return QStringLiteral("parkingPickFrontLeft");
    case ParkingAnchor::bottomRight:
      return QStringLiteral("parkingPickFrontRight");
    case ParkingAnchor::center:
      return QStringLiteral("parkingPickCenter");
    case ParkingAnchor::custom:
      break;
  }
  return QStringLiteral("parkingPickCustom");
}

// custom has no label and yields an empty string.
QString labelOf(ParkingAnchor anchor) {
  const AppLocalizations& l10n = AppLocalizations::of();
  switch (anchor) {
    case ParkingAnchor::topLeft:
      return l10n.parkingBackLeft();
    case ParkingAnchor::topRight:
      return l10n.parkingBackRight();
    case ParkingAnchor::bottomLeft:
      return l10n.parkingFrontLeft();
    case ParkingAnchor::bottomRight:
      return l10n.parkingFrontRight();
    case ParkingAnchor::center:
      return l10n.parkingCenter();
    case ParkingAnchor::custom:
      break;
  }
  return QString();
}

}  // namespace

ParkingPickerDialog::ParkingPickerDialog(const ParkingArea& area, QWidget* parent)
    : QDialog(parent), area_(area) {
  setObjectName(QStringLiteral("ParkingPickerDialog"));
  setModal(true);
  setFixedWidth(kWidth);

  auto* layout = new QVBoxLayout(this);
  areaHint_ = new QLabel(this);
  areaHint_->setObjectName(QStringLiteral("parkingPickAreaHint"));
  areaHint_->setWordWrap(true);
  layout->addWidget(areaHint_);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("parkingPickNotConnected"));
  note_->setWordWrap(true);
  // The not-connected note is set once, because area_ does not change for the life of the dialog.
  note_->setVisible(!area_.fromDevice);
  layout->addWidget(note_);

  // Seen from the front: the back of the bed is the upper row. Columns stay left and right of the
  // machine whatever the reading direction.
  auto* bed = new QGridLayout;
  bed->setSpacing(8);
  // Arguments are grid row, column and column span; a span of 2 centres the button across both
  // columns.
  const auto add = [&](ParkingAnchor anchor, int row, int column, int span) {
    auto* button = new QPushButton(this);
    button->setObjectName(objectNameOf(anchor));
    button->setAutoDefault(false);
    button->setMinimumHeight(48);
    // Fixes the button's direction, so the position line stays in left-to-right order in
    // right-to-left languages.
    button->setLayoutDirection(Qt::LeftToRight);
    bed->addWidget(button, row, column, 1, span, span == 2 ? Qt::AlignHCenter : Qt::Alignment());
    // choices_ keeps each anchor with its button, so retranslate can relabel them all later.
    choices_.push_back({anchor, button});
    // The anchor is captured by value, and chosen_ is set before accept() so that handlers of
    // accepted can already read chosen().
    connect(button, &QPushButton::clicked, this, [this, anchor] {
      chosen_ = anchor;
      accept();
    });
  };
  // Row 0 holds the back corners, row 1 the centre spanning both columns, and row 2 the front
  // corners.
  add(ParkingAnchor::topLeft, 0, 0, 1);
  add(ParkingAnchor::topRight, 0, 1, 1);
  add(ParkingAnchor::center, 1, 0, 2);
  add(ParkingAnchor::bottomLeft, 2, 0, 1);
  add(ParkingAnchor::bottomRight, 2, 1, 1);
  auto* bedHolder = new QWidget(this);
  // Layouts mirror under a right-to-left direction; fixing it on the holder keeps column 0 on the
  // machine's left.
  bedHolder->setLayoutDirection(Qt::LeftToRight);
  bedHolder->setLayout(bed);
  layout->addWidget(bedHolder);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("parkingPickCancel"));
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel_);
  layout->addLayout(actions);

  retranslate();
}

QString ParkingPickerDialog::positionLine(ParkingAnchor anchor, const ParkingArea& area) {
  // Resolves the anchor against the area's size, the same resolve call the parking row uses to
  // fill its fields.
  const QPointF at = ParkingLocation{anchor}.resolve(area.size());
  return QStringLiteral("X") + formatFieldNumber(at.x()) + QStringLiteral(" Y") + formatFieldNumber(at.y());
}

void ParkingPickerDialog::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  setWindowTitle(l10n.parkingPickTitle());
  areaHint_->setText(l10n.parkingAreaHint(formatFieldNumber(area_.width), formatFieldNumber(area_.height)));
  note_->setText(l10n.parkingNotConnected());
  for (const Choice& choice : choices_) {
    // The anchor's name goes on the first line and its "X.. Y.." position on the second.
    choice.button->setText(labelOf(choice.anchor) + QLatin1Char('\n') + positionLine(choice.anchor, area_));
  }
  cancel_->setText(l10n.commonCancel());
}

void ParkingPickerDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  // The base handler still runs for every event type after the texts are updated.
  QDialog::changeEvent(event);
}

}  // namespace orbel
