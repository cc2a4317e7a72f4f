#pragma once

#include <QDialog>

#include "core/state/cubit.h"

class QCheckBox;
class QLabel;

namespace orbel {

class SettingsCubit;

// The job settings: verify after transfer, work while transferring, confirm before starting.
// Each switch changes the setting at once; Done closes.
class JobSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit JobSettingsDialog(SettingsCubit& settings, QWidget* parent = nullptr);

 private:
  void render();

  SettingsCubit& settings_;
  QCheckBox* verify_;
  QCheckBox* workWhileWriting_;
  QCheckBox* confirm_;
  ListenerHandle listener_;
};

}  // namespace orbel
