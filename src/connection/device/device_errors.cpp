/*
 * Builds the log texts of the session errors that carry a code or a time limit, and turns any
 * exception, or an exception_ptr, into one line of text by trying in order the session error's own
 * text, a transport error's text, then what().
 */
#include "connection/device/device_errors.h"

#include "connection/transport/transport_error.h"

namespace orbel {

namespace {
// Lowercase hex with no prefix or padding: code 42 gives "2a", so the message reads
// "DeviceUnknownResponseError(0x2a)".
QString hexCode(int code) {
  return QString::number(code, 16);
}
}  // namespace

DeviceUnknownResponseError::DeviceUnknownResponseError(int code)
    : DeviceSessionError(QStringLiteral("DeviceUnknownResponseError(0x") + hexCode(code) + QLatin1Char(')')),
      code_(code) {}

DeviceUnsupportedError::DeviceUnsupportedError(int code)
    : DeviceSessionError(QStringLiteral("DeviceUnsupportedError(0x") + hexCode(code) + QLatin1Char(')')),
      code_(code) {}

DeviceBusyOfflineException::DeviceBusyOfflineException()
    : DeviceSessionError(
          QStringLiteral("设备正在脱机工作，此时无法执行 GRBL 命令。请等设备完成，或先停止当前工作。")) {}

DeviceTimeoutError::DeviceTimeoutError(std::chrono::milliseconds limit)
    : DeviceSessionError(QStringLiteral("TimeoutError(") + QString::number(limit.count()) +
                         QStringLiteral(" ms)")) {}

QString describeError(const std::exception& error) {
  if (const auto* session = dynamic_cast<const DeviceSessionError*>(&error)) return session->toString();
  if (const auto* transport = dynamic_cast<const TransportError*>(&error)) return transport->toString();
  return QString::fromUtf8(error.what());
}

// Rethrowing recovers the dynamic type; a null pointer, or anything not derived from
// std::exception, ends as "unknown error".
QString describeError(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeError(e);
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

}  // namespace orbel
