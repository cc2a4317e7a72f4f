#pragma once

#include <QDialog>

#include "core/state/cubit.h"
#include "features/device/device_screen_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace orbel {

class ConsolePanel;
class JogPad;

// The machine controls: the jog pad, the step per move, the jog speed and a console.
class ControlDialog : public QDialog {
  Q_OBJECT

 public:
  ControlDialog(DeviceScreenContext context, QWidget* parent = nullptr);
  ~ControlDialog() override;

  JogPad* jogPad() const { return pad_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void renderStep();
  void renderFeed();
  void takeTypedStep(const QString& text);
  void leaveStepField();
  void leaveFeedField();
  void storeFeed(double mmPerMin);

  DeviceScreenContext context_;
  ListenerHandle settingsListener_;
  QLabel* title_;
  JogPad* pad_;
  QLabel* stepLabel_;
  QComboBox* step_;
  QLabel* feedLabel_;
  QSlider* feedSlider_;
  QLineEdit* feedField_;
  QLabel* feedUnit_;
  ConsolePanel* console_;
};

// Opens the control dialog when the machine may be jogged; otherwise tells why and opens
// nothing. True when it opened.
bool openControlDialog(const DeviceScreenContext& context, QWidget* parent);
// The first reason the head may not be jogged now, shown as a notice; true when it may.
bool ensureDeviceIdle(const DeviceScreenContext& context, QWidget* anchor);

}  // namespace orbel
