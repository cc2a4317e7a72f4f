#pragma once

#include <QStringList>

#include "connection/transport/serial_port_backend.h"

struct sp_port;
struct sp_event_set;

namespace orbel {

class LibSerialPortBackend : public SerialPortBackend {
 public:
  // Throws SerialPortError when libserialport has no port of that name.
  explicit LibSerialPortBackend(const QString& name);
  ~LibSerialPortBackend() override;
  LibSerialPortBackend(const LibSerialPortBackend&) = delete;
  LibSerialPortBackend& operator=(const LibSerialPortBackend&) = delete;

  bool open() override;
  bool configure(int baudRate) override;
  bool isOpen() const override { return open_; }
  void close() override;
  qint64 bytesWaiting() override;
  QByteArray readNonBlocking(qint64 max, bool& ok) override;
  qint64 blockingWrite(const char* data, qint64 size, std::chrono::milliseconds timeout) override;
  std::optional<int> lastError() const override { return lastError_; }
  std::optional<qintptr> readDescriptor() const override;
  void* readWaitHandle() const override;

  // The names the system lists, duplicates removed (first kept, system order); empty on failure.
  static QStringList listPorts();

 private:
  bool check(int result);

  sp_port* port_ = nullptr;
  // Windows: the set whose event libserialport signals when bytes arrive; freed on close.
  mutable sp_event_set* readEvents_ = nullptr;
  bool open_ = false;
  std::optional<int> lastError_;
};

}  // namespace orbel
