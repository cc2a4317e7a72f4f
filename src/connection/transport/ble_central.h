#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orbel {

// The GATT identifiers of the engraver's serial bridge and of the module's model string.
namespace ble_gatt {
inline constexpr quint16 kSerialService = 0xFFE5;
inline constexpr quint16 kWriteCharacteristic = 0xFFE9;
inline constexpr quint16 kNotifyCharacteristic = 0xFFEA;
inline constexpr quint16 kDeviceInfoService = 0x180A;
inline constexpr quint16 kModelNumber = 0x2A24;
}  // namespace ble_gatt

// One device a scan found: its advertised name (may be empty) and the platform's identifier.
struct BlePeer {
  QString name;
  QString id;

  bool operator==(const BlePeer&) const = default;
};

// Characteristic properties, with the bit values of the GATT declaration.
enum class BleProperty : int {
  broadcast = 0x01,
  read = 0x02,
  writeWithoutResponse = 0x04,
  write = 0x08,
  notify = 0x10,
  indicate = 0x20,
};

struct BleCharacteristicInfo {
  QBluetoothUuid uuid;
  int properties = 0;  // BleProperty bits

  bool has(BleProperty p) const { return (properties & static_cast<int>(p)) != 0; }
  bool operator==(const BleCharacteristicInfo&) const = default;
};

struct BleServiceInfo {
  QBluetoothUuid uuid;
  std::vector<BleCharacteristicInfo> characteristics;

  bool operator==(const BleServiceInfo&) const = default;
};

enum class BleWriteMode { withResponse, withoutResponse };

// The radio link as the central sees it.
enum class BleLinkState { disconnected, connecting, connected, disconnecting };

QString toString(BleLinkState state);
// "read|write|notify", for log lines.
QString blePropertiesText(int properties);
// The 16-bit form of a Bluetooth-base identifier ("ffe5"), or the full text of any other.
QString bleShortId(const QBluetoothUuid& uuid);

// Why a central operation failed. `bufferFull` is the radio's write buffer refusing a write
// without response for now: congestion, not a lost link.
enum class BleFailure { bufferFull, timeout, other };

class BleCentralError : public std::runtime_error {
 public:
  BleCentralError(BleFailure failure, const QString& message)
      : std::runtime_error(message.toStdString()), failure_(failure), message_(message) {}
  BleFailure failure() const { return failure_; }
  const QString& message() const { return message_; }

 private:
  BleFailure failure_;
  QString message_;
};

// The Bluetooth LE client operations the transport needs, for one remote device. The real one
// sits on the platform's stack; tests use a simulated peripheral. Operations throw
// BleCentralError. Lives on the event-loop thread.
class BleCentral : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~BleCentral() override = default;

  // Opens the radio link; a link not up within `timeout` fails with BleFailure::timeout.
  virtual QCoro::Task<void> connectDevice(std::chrono::milliseconds timeout) = 0;
  // Closes the link; never fails.
  virtual QCoro::Task<void> disconnectDevice() = 0;
  // The ATT MTU in force now.
  virtual int currentMtu() const = 0;
  // Asks for a larger MTU; the outcome arrives on mtuChanged. Throws when it cannot be asked.
  virtual void requestMtu(int mtu) = 0;
  virtual QCoro::Task<std::vector<BleServiceInfo>> discoverServices() = 0;
  virtual QCoro::Task<QByteArray> read(QBluetoothUuid service, QBluetoothUuid characteristic) = 0;
  virtual QCoro::Task<void> write(QBluetoothUuid service, QBluetoothUuid characteristic, QByteArray value,
                                  BleWriteMode mode) = 0;
  virtual QCoro::Task<void> setNotify(QBluetoothUuid service, QBluetoothUuid characteristic,
                                      bool enabled) = 0;

 Q_SIGNALS:
  void linkStateChanged(orbel::BleLinkState state);
  void notified(const QBluetoothUuid& characteristic, const QByteArray& value);
  void mtuChanged(int mtu);
};

// Makes the central for one scanned device.
using BleCentralFactory = std::function<std::unique_ptr<BleCentral>(const BlePeer&)>;

}  // namespace orbel
