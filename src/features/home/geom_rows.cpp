/*
 * Edits the selection's position and size through four text fields tied to the document cubit.
 * showBounds remembers the current selection bounds and fills the fields from them. When a field
 * finishes editing, apply reads all four texts through GeometryEntry against those remembered
 * bounds and places the selected elements within one interaction. It then refills the fields from
 * the resulting bounds. The aspect lock only passes its checked state into that read and changes
 * its own icon and tooltip.
 */
#include "features/home/geom_rows.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "core/ui/app_icons.h"
#include "design/model/document_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Both arrays follow GeometryEntry::Field order (x, y, w, h), because the constructor casts the
// loop index straight to a Field.
constexpr std::array<const char*, 4> kNames{"geomX", "geomY", "geomW", "geomH"};
constexpr std::array<const char*, 4> kLetters{"X", "Y", "W", "H"};

}  // namespace

GeomRows::GeomRows(DocumentCubit& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName(QStringLiteral("geomRows"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  sizeLabel_ = new QLabel;
  positionLabel_ = new QLabel;
  grid->addWidget(sizeLabel_, 0, 0);
  grid->addWidget(positionLabel_, 1, 0);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(kNames[i]));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMaximumWidth(90);
    field->setAccessibleName(QString::fromLatin1(kLetters[i]));
    fields_[i] = field;
    const auto which = static_cast<GeometryEntry::Field>(i);
    // editingFinished fires on Return and on focus loss, and each field reports itself as the
    // edited one, which decides which side the aspect lock derives.
    connect(field, &QLineEdit::editingFinished, this, [this, which] { apply(which); });
  }
  lock_ = new QToolButton;
  lock_->setObjectName(QStringLiteral("geomAspectLock"));
  lock_->setCheckable(true);
  // The lock starts checked, so resizing keeps the aspect ratio unless the user unlinks it.
  lock_->setChecked(true);
  lock_->setAutoRaise(true);
  // Toggling only changes the icon and texts; the ratio itself is taken from the bounds when a
  // field is applied.
  connect(lock_, &QToolButton::toggled, this, [this] { retranslate(); });
  // Size row: W, lock, H; position row: X, Y. Each ends in "mm".
  grid->addWidget(new QLabel(QStringLiteral("W")), 0, 1);
  // The grid places fields out of array order: W and H (indices 2 and 3) go on row 0, X and Y
  // (indices 0 and 1) on row 1.
  grid->addWidget(fields_[2], 0, 2);
  grid->addWidget(lock_, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("H")), 0, 4);
  grid->addWidget(fields_[3], 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("mm")), 0, 6);
  grid->addWidget(new QLabel(QStringLiteral("X")), 1, 1);
  grid->addWidget(fields_[0], 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Y")), 1, 4);
  grid->addWidget(fields_[1], 1, 5);
  grid->addWidget(new QLabel(QStringLiteral("mm")), 1, 6);
  // The empty stretching column past "mm" keeps both rows packed to the left.
  grid->setColumnStretch(7, 1);
  retranslate();
}

void GeomRows::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  sizeLabel_->setText(l.panelSize());
  positionLabel_->setText(l.panelPosition());
  const QString tip = lock_->isChecked() ? l.panelAspectLocked() : l.panelAspectUnlocked();
  lock_->setIcon(appIcon(lock_->isChecked() ? AppIcon::link : AppIcon::linkOff));
  lock_->setToolTip(tip);
  lock_->setAccessibleName(tip);
}

void GeomRows::showBounds(const Rect& bounds) {
  bounds_ = bounds;
  const auto texts = GeometryEntry::textsFor(bounds);
  for (int i = 0; i < 4; ++i) {
    // A focused field keeps whatever the user is still typing.
    if (!fields_[i]->hasFocus()) fields_[i]->setText(texts[i]);
  }
  // A zero width or height cannot be scaled, so that field and the lock are disabled.
  fields_[2]->setEnabled(bounds.width() > 0);
  fields_[3]->setEnabled(bounds.height() > 0);
  lock_->setEnabled(bounds.width() > 0 && bounds.height() > 0);
}

void GeomRows::apply(GeometryEntry::Field edited) {
  const std::vector<QString> ids = doc_.document().selectedIds();
  // With nothing selected there is nothing to place, and the typed text stays as entered.
  if (ids.empty()) return;
  std::array<QString, 4> texts;
  for (int i = 0; i < 4; ++i) texts[i] = fields_[i]->text();
  const auto placement = GeometryEntry::read(bounds_, texts, edited, lock_->isChecked());
  // Leaving a field unchanged (or unreadable) is no edit and no undo step.
  if (placement == GeometryEntry::Placement{{bounds_.left, bounds_.top}, bounds_.width(), bounds_.height()}) {
    // Refilling puts back the shown text; for example, "abc" typed into X returns to the current
    // left value.
    showBounds(bounds_);
    return;
  }
  // The begin/end pair wraps the placement so it forms a single undo step.
  doc_.beginInteraction();
  doc_.placeElements(ids, placement.topLeft, placement.width, placement.height);
  doc_.endInteraction();
  // The fields are refilled from the bounds the document actually produced, which may differ from
  // the typed values.
  if (const auto b = doc_.document().selectionBounds()) {
    bounds_ = *b;
    const auto next = GeometryEntry::textsFor(*b);
    for (int i = 0; i < 4; ++i) {
      if (!fields_[i]->hasFocus()) fields_[i]->setText(next[i]);
    }
  }
}

}  // namespace orbel
