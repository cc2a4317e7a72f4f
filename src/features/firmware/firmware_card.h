#pragma once

#include <QFrame>

#include "core/state/cubit.h"

class QLabel;
class QPushButton;

namespace orbel {

class FirmwareCubit;
class SettingsCubit;

// The firmware card of the device page: the board's bundle after a check and what it could get,
// a repair note for incomplete firmware, the check (or repair) button with a dot when something
// needs attention, and the way back to a running flash.
class FirmwareCard : public QFrame {
  Q_OBJECT
 public:
  FirmwareCard(FirmwareCubit& firmware, SettingsCubit& settings, QWidget* parent = nullptr);
  ~FirmwareCard() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void checkAndOpen();

  FirmwareCubit& firmware_;
  SettingsCubit& settings_;
  ListenerHandle watch_;
  QLabel* title_;
  QLabel* incomplete_;
  QLabel* rowLabel_;
  QLabel* rowValue_;
  QLabel* preview_;
  QPushButton* check_;
  QLabel* badge_;
  QPushButton* viewProgress_;
};

}  // namespace orbel
