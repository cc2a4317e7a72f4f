#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <exception>

namespace orbel {

// The failures of a device session. Each has a text form for log lines; the connection holder
// maps them to user messages.
class DeviceSessionError : public std::exception {
 public:
  explicit DeviceSessionError(QString text) : text_(std::move(text)), what_(text_.toUtf8()) {}
  const QString& toString() const { return text_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString text_;
  QByteArray what_;
};

// Five identify attempts went unanswered.
class DeviceNoResponseError : public DeviceSessionError {
 public:
  DeviceNoResponseError() : DeviceSessionError(QStringLiteral("DeviceNoResponseError")) {}
};

// The identify reply names a code above 0x2F that no known model has.
class DeviceUnknownResponseError : public DeviceSessionError {
 public:
  explicit DeviceUnknownResponseError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// The identify reply names a code of 0x2F or below: a board this program does not drive.
class DeviceUnsupportedError : public DeviceSessionError {
 public:
  explicit DeviceUnsupportedError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// The board stayed outside its GRBL application after the switch.
class SwitchGrblFailedError : public DeviceSessionError {
 public:
  SwitchGrblFailedError() : DeviceSessionError(QStringLiteral("SwitchGrblFailedError")) {}
};

// A GRBL command while the board runs a stored job on its own.
class DeviceBusyOfflineException : public DeviceSessionError {
 public:
  DeviceBusyOfflineException();
};

// No matching reply frame within the limit.
class DeviceTimeoutError : public DeviceSessionError {
 public:
  explicit DeviceTimeoutError(std::chrono::milliseconds limit);
};

// The text a log line shows for any failure: the session's own texts, a transport error's
// "TransportError: ..." form, or the exception's what().
QString describeError(const std::exception& error);
QString describeError(const std::exception_ptr& error);

}  // namespace orbel
