#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace orbel {

// The Windows system error code whose row of the serial error table an errno belongs to:
// ENOENT 2, EACCES/EPERM 5, EBADF/ENODEV/ENXIO 6, EINVAL 22, EIO 31, EBUSY 32, ETIMEDOUT 121,
// ECANCELED/EINTR 995; none for any other.
std::optional<int> serialErrorCodeFromErrno(int errnoValue);

// The user text of an operating-system error, by Windows system error code; a generic text for
// any other code or none.
QString friendlySerialError(std::optional<int> windowsCode);

// A serial failure carrying the Windows code of its row (mapped from errno here).
class SerialPortError : public std::exception {
 public:
  explicit SerialPortError(std::optional<int> windowsCode, int errnoValue = 0);
  std::optional<int> windowsCode() const { return code_; }
  int errnoValue() const { return errno_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  std::optional<int> code_;
  int errno_;
  QByteArray what_;
};

// A TransportError's own message; for a SerialPortError its table text; otherwise the generic
// text. Turns every connection failure into the text the connection state stores.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);

}  // namespace orbel
