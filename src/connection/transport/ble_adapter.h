#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace orbel {

enum class BleAdapterState { on, off, turningOn, turningOff, unauthorized, unavailable };

// The Bluetooth adapter's state as a stream: the latest state (none until the platform has
// reported one) and every change after it. Real one on the platform's local device; tests
// use a double.
class BleAdapter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~BleAdapter() override = default;

  virtual std::optional<BleAdapterState> current() const = 0;

 Q_SIGNALS:
  void stateChanged(orbel::BleAdapterState state);
  // The stream has ended; no more states will come.
  void ended();
  void failed(const QString& error);
};

}  // namespace orbel
