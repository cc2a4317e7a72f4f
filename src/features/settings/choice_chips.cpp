/*
 * Wraps an exclusive QButtonGroup in a horizontal row. Each chip's group id is its value, so
 * idClicked becomes `chosen` and checkedId gives the selection (-1 while none is checked). A
 * trailing stretch keeps the chips packed to the left.
 */
#include "features/settings/choice_chips.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace orbel {

ChoiceChips::ChoiceChips(QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)), layout_(new QHBoxLayout(this)) {
  group_->setExclusive(true);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(8);
  layout_->addStretch();
  connect(group_, &QButtonGroup::idClicked, this, &ChoiceChips::chosen);
}

QAbstractButton* ChoiceChips::addChip(int value, const QString& objectName) {
  auto* chip = new QPushButton(this);
  chip->setObjectName(objectName);
  chip->setCheckable(true);
  chip->setAutoDefault(false);
  chip->setProperty("chip", true);
  group_->addButton(chip, value);
  // The stretch is always the last item, so each chip goes just before it.
  layout_->insertWidget(layout_->count() - 1, chip);
  return chip;
}

void ChoiceChips::setChipText(int value, const QString& text) {
  if (QAbstractButton* chip = group_->button(value)) chip->setText(text);
}

void ChoiceChips::setSelected(int value) {
  // The group's signals are blocked while checking. A value without a chip changes nothing.
  const QSignalBlocker block(group_);
  if (QAbstractButton* chip = group_->button(value)) chip->setChecked(true);
}

int ChoiceChips::selected() const {
  return group_->checkedId();
}

}  // namespace orbel
