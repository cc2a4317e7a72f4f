#pragma once

#include <QWidget>
#include <vector>

#include "core/state/cubit.h"
#include "features/device/connection_state.h"
#include "features/device/device_screen_context.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace orbel {

// The device tab: choose a serial port, a Bluetooth LE engraver or the simulated engraver and
// connect; see the connected engraver and reach its homing, settings and controls; see why a
// connection failed or was lost. It follows the connection holder's phase.
class DevicePage : public QWidget {
  Q_OBJECT

 public:
  DevicePage(DeviceScreenContext context, QWidget* parent = nullptr);
  ~DevicePage() override;

  const DeviceScreenContext& context() const { return context_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildIdle();
  QWidget* buildConnecting();
  QWidget* buildConnected();
  QWidget* buildDisconnected();
  QWidget* buildError();

  void render(const DeviceConnectionState& state);
  void renderIdle(const DeviceConnectionState& state);
  void renderBaudRate();
  void renderBle(const DeviceConnectionState& state);
  void renderConnected(const DeviceConnectionState& state);
  void renderError(const DeviceConnectionState& state);
  void renderActions();
  void retranslate();
  void connectChosenPort();
  void connectSimulated();
  void askDisconnect();

  DeviceScreenContext context_;
  ListenerHandle connectionListener_;
  ListenerHandle runtimeListener_;
  QString chosenPort_;

  QLabel* title_;
  QStackedWidget* stack_;
  // Idle.
  QLabel* usbTitle_;
  QLabel* noPorts_;
  QComboBox* ports_;
  QLabel* baudLabel_;
  QComboBox* baud_;
  QToolButton* refresh_;
  QPushButton* connectUsb_;
  QWidget* simulatedBox_;
  QLabel* simulatedTitle_;
  QLabel* simulatedHint_;
  QComboBox* simulatedModel_;
  QComboBox* simulatedArea_;
  QPushButton* connectSimulated_;
  QWidget* bleBox_;
  QLabel* bleTitle_;
  QPushButton* scan_;
  QProgressBar* scanProgress_;
  QLabel* scanStatus_;
  QPushButton* stopScan_;
  QLabel* scanError_;
  QVBoxLayout* bleResults_;
  std::vector<QWidget*> bleRows_;
  // Connecting.
  QLabel* connectingText_;
  QLabel* connectingModel_;
  // Connected.
  QLabel* connectedTitle_;
  QFormLayout* infoRows_;
  // The firmware check and update, for the maker's boards; none without the firmware holder.
  QWidget* firmwareCard_ = nullptr;
  QPushButton* homing_;
  QPushButton* config_;
  QPushButton* control_;
  QPushButton* disconnect_;
  // Disconnected.
  QLabel* lostTitle_;
  QLabel* lostModel_;
  QPushButton* reconnect_;
  QPushButton* lostSelectAnother_;
  // Error.
  QLabel* errorText_;
  QLabel* errorTarget_;
  QLabel* permissionHint_;
  QPushButton* retry_;
  QPushButton* errorSelectAnother_;
};

}  // namespace orbel
