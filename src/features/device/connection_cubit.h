#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>

#include "connection/device/device_session.h"
#include "connection/device/device_timer.h"
#include "connection/transport/usb_serial_transport.h"
#include "core/state/cubit.h"
#include "features/device/connection_ble_port.h"
#include "features/device/connection_state.h"
#include "features/device/simulated_engraver_choice.h"
#include "features/firmware/firmware_reconnect.h"

namespace orbel {

// Owns the connection to at most one device: lists ports, scans for Bluetooth LE engravers,
// opens a transport, identifies and initialises the device through a new session, notices a
// lost link and retries on request. Publishes everything as one DeviceConnectionState.
class ConnectionCubit : public QObject, public Cubit<DeviceConnectionState> {
  Q_OBJECT

 public:
  struct Options {
    // A fresh serial transport for every attempt.
    std::function<std::shared_ptr<UsbSerialTransport>()> serialFactory = [] {
      return std::make_shared<UsbSerialTransport>();
    };
    std::function<QStringList()> listPorts = &UsbSerialTransport::availablePorts;
    // The line speed chosen for a port (remembered in the settings); Ruva boards run at 57600.
    std::function<int(const QString& port)> baudRateFor = [](const QString&) {
      return SerialBaudRate::kRuva;
    };
    // None: Bluetooth LE is not offered.
    std::shared_ptr<ConnectionBlePort> ble;
    // The sessions' time source; real time when none.
    std::shared_ptr<DeviceTimer> timer;
    GrblProfileCache* profileCache = nullptr;
    // The simulated engraver's link; none: it is not offered.
    std::function<std::shared_ptr<ITransport>(const SimulatedEngraverChoice&)> simulated;
  };

  ConnectionCubit();
  explicit ConnectionCubit(Options options);
  ~ConnectionCubit() override;

  void init();
  void refreshUsbPorts();
  QCoro::Task<void> connectUsb(QString portName);
  QCoro::Task<void> connectBle(BleScanDevice device);
  // The engraver simulator inside the program; an error when it is not offered.
  QCoro::Task<void> connectSimulated(SimulatedEngraverChoice choice);
  bool offersSimulated() const { return static_cast<bool>(options_.simulated); }
  QCoro::Task<void> disconnect();
  QCoro::Task<void> backToSelection();
  QCoro::Task<void> retryLast();
  void notifyProfileRefreshed();
  QCoro::Task<void> startBleScan();
  QCoro::Task<void> stopBleScan();
  // After flashing: initialise the same session again; true when the device is ready.
  QCoro::Task<bool> reinitializeAfterFirmware();
  // After flashing the board may come back under another port: tries the last one first, then
  // every other; gives the identified (not yet initialised) session of the `expected` board, or
  // none. Any other engraver that answers is closed again and listed. The new link is watched
  // for loss like any connection.
  QCoro::Task<FirmwareReconnect> reconnectUsbForFirmware(DeviceBoardIdentity expected);
  // Cleans up; afterwards nothing is published any more.
  QCoro::Task<void> close();
  bool isClosed() const { return closed_; }

  std::shared_ptr<DeviceSession> session() const { return session_; }
  // Disposes of the current session (the shell does this once it sees a lost link).
  QCoro::Task<void> disposeSession();

 private:
  using Opener = std::function<QCoro::Task<std::shared_ptr<ITransport>>()>;

  QCoro::Task<void> connectWith(Opener open, bool simulated = false);
  // A Ruva board by its identify reply, else a generic GRBL board by its banner.
  QCoro::Task<DeviceIdentification> identifyBoard(std::shared_ptr<DeviceSession> session);
  QCoro::Task<void> cleanUp();
  void publish(DeviceConnectionState next);
  std::shared_ptr<DeviceSession> createSession(std::shared_ptr<ITransport> transport);
  void watchLink(const std::shared_ptr<DeviceSession>& session);
  void onLinkLost();
  DeviceConnectionState initialState() const;

  Options options_;
  std::shared_ptr<DeviceSession> session_;
  QMetaObject::Connection linkWatch_;
  ListenerHandle scanSubscription_;
  std::function<QCoro::Task<void>()> retry_;
  std::optional<QString> lastTarget_;
  // Bumped by every attempt and clean-up: an older attempt that finishes late publishes nothing.
  std::uint64_t attempt_ = 0;
  bool closed_ = false;
};

}  // namespace orbel
