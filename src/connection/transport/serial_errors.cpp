/*
 * Turns operating-system failures into user-facing Chinese text keyed by a Windows system error
 * code. An errno value is first folded onto such a code, and the code then picks a sentence from a
 * fixed table; an unmapped or absent code gets a generic sentence. SerialPortError carries the
 * code plus the raw errno. errorText unwraps an exception or an exception pointer down to the same
 * table.
 */
#include "connection/transport/serial_errors.h"

#include <cerrno>
#include <system_error>

#include "connection/transport/transport_error.h"

namespace orbel {

std::optional<int> serialErrorCodeFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return 2;
    case EACCES:
    case EPERM:
      return 5;
    case EBADF:
    case ENODEV:
    case ENXIO:
      return 6;
    case EINVAL:
      return 22;
    case EIO:
      return 31;
    case EBUSY:
      return 32;
    case ETIMEDOUT:
      return 121;
    case ECANCELED:
    case EINTR:
      return 995;
    default:
      return std::nullopt;
  }
}

QString friendlySerialError(std::optional<int> code) {
  // A missing code becomes -1, which no case matches, so it falls to the generic text.
  switch (code.value_or(-1)) {
    case 2:
      return QStringLiteral("找不到该串口（设备可能已断开）");
    case 5:
      return QStringLiteral("串口被拒绝访问（可能已被其他程序打开或占用）");
    case 6:
      return QStringLiteral("设备句柄已失效（设备可能已断开）");
    case 22:
      return QStringLiteral("设备不识别此命令（设备可能已断开）");
    case 31:
      return QStringLiteral("设备连接异常（设备可能已断开）");
    case 32:
      return QStringLiteral("端口已被其他程序占用，请关闭占用程序后重试");
    case 121:
      return QStringLiteral("等待设备响应超时（设备可能已断开）");
    case 995:
      return QStringLiteral("操作已被中止（设备可能已断开）");
    default:
      return QStringLiteral("设备通信失败，可能已断开连接");
  }
}

SerialPortError::SerialPortError(std::optional<int> windowsCode, int errnoValue)
    : code_(windowsCode), errno_(errnoValue), what_(friendlySerialError(windowsCode).toUtf8()) {
  // The errno only goes into what(), for logs; friendlySerialError and errorText never show it.
  // For example, code 32 with errno 16 gives the busy-port text followed by " (errno 16)".
  if (errnoValue != 0) what_ += " (errno " + QByteArray::number(errnoValue) + ")";
}

QString errorText(const std::exception& error) {
  // A TransportError already holds finished text, so it is returned as is before any table lookup.
  if (const auto* transport = dynamic_cast<const TransportError*>(&error)) return transport->message();
  if (const auto* serial = dynamic_cast<const SerialPortError*>(&error))
    return friendlySerialError(serial->windowsCode());
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    // Only codes from these two categories are treated as errno values; a code from any other
    // category gets the generic text.
    if (system->code().category() == std::generic_category() ||
        system->code().category() == std::system_category()) {
      return friendlySerialError(serialErrorCodeFromErrno(system->code().value()));
    }
  }
  return friendlySerialError(std::nullopt);
}

QString errorText(const std::exception_ptr& error) {
  try {
    // A null pointer throws nothing, and an exception not derived from std::exception is
    // swallowed; both reach the generic text.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorText(e);
  } catch (...) {
  }
  return friendlySerialError(std::nullopt);
}

}  // namespace orbel
