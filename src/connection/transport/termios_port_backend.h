#pragma once

#include "connection/transport/serial_port_backend.h"

namespace orbel {

// A port opened through POSIX termios: pseudo-terminals (the engraver simulator, serial
// bridges to remote machines), with the same settings and failure behaviour as a real port.
class TermiosPortBackend : public SerialPortBackend {
 public:
  explicit TermiosPortBackend(QString path);
  ~TermiosPortBackend() override;
  TermiosPortBackend(const TermiosPortBackend&) = delete;
  TermiosPortBackend& operator=(const TermiosPortBackend&) = delete;

  bool open() override;
  bool configure(int baudRate) override;
  bool isOpen() const override { return fd_ >= 0; }
  void close() override;
  qint64 bytesWaiting() override;
  QByteArray readNonBlocking(qint64 max, bool& ok) override;
  qint64 blockingWrite(const char* data, qint64 size, std::chrono::milliseconds timeout) override;
  std::optional<int> lastError() const override { return lastError_; }
  std::optional<qintptr> readDescriptor() const override {
    return fd_ >= 0 ? std::optional<qintptr>(fd_) : std::nullopt;
  }

 private:
  void fail(int errnoValue);

  QString path_;
  int fd_ = -1;
  std::optional<int> lastError_;
};

}  // namespace orbel
