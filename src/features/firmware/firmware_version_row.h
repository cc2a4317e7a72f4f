#pragma once

#include <QWidget>

class QLabel;

namespace orbel {

struct FirmwareState;
class VersionTransition;

// "Firmware package" and beside it what the board has and what it would get: the installed
// label alone when it is current, the move to the latest bundle otherwise, or a note that the
// catalogue offers nothing for this board.
class FirmwareVersionRow : public QWidget {
  Q_OBJECT
 public:
  explicit FirmwareVersionRow(QWidget* parent = nullptr);

  void render(const FirmwareState& state);

  QLabel* valueLabel() const { return value_; }
  VersionTransition* transition() const { return transition_; }

 private:
  QLabel* label_;
  QLabel* value_;
  VersionTransition* transition_;
};

}  // namespace orbel
