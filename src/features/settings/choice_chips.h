#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

namespace orbel {

// A row of choice chips: checkable buttons of which exactly one is selected. Choosing one emits
// `chosen` with its value; setting the selection from the holder does not.
class ChoiceChips : public QWidget {
  Q_OBJECT
 public:
  explicit ChoiceChips(QWidget* parent = nullptr);

  // Adds a chip for `value`; `objectName` makes it reachable for tests and scripts.
  QAbstractButton* addChip(int value, const QString& objectName);
  void setChipText(int value, const QString& text);
  // Selects the chip of `value` without emitting `chosen`.
  void setSelected(int value);
  int selected() const;

 Q_SIGNALS:
  void chosen(int value);

 private:
  QButtonGroup* group_;
  QHBoxLayout* layout_;
};

}  // namespace orbel
