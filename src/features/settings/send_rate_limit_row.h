#pragma once

#include <QWidget>

#include "core/state/cubit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace orbel {

class NumberField;
class SettingsCubit;

// The offline upload's send rate limit: a switch and, while it is on, a slider of 5..500 KB/s
// in 5 KB/s steps with its value, an integer field and Default (50). Meant for the job settings
// dialog in the "debug" channel; committing clamps to 5..500 and stores at once.
class SendRateLimitRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFieldWidth = 72;

  explicit SendRateLimitRow(SettingsCubit& settings, QWidget* parent = nullptr);
  ~SendRateLimitRow() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void commit(int kbps);
  void display(int kbps);
  void showEnabled(bool enabled);
  void retranslate();

  SettingsCubit& settings_;
  ListenerHandle listener_;
  int shown_;

  QCheckBox* switch_;
  QLabel* hint_;
  QWidget* controls_;
  QSlider* slider_;
  QLabel* value_;
  NumberField* field_;
  QPushButton* reset_;
};

}  // namespace orbel
