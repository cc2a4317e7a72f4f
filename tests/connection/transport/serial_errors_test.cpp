/*
 * Checks how serial failures turn into user-facing text: errno values and raw codes go through
 * serialErrorCodeFromErrno and friendlySerialError, and errorText picks a message out of each kind
 * of exception or exception_ptr. It also checks how LoggingTransport::escapeBytes renders raw
 * bytes for log lines. Several codes share one text, and anything not recognised falls back to the
 * generic communication-failure text.
 */
#include "connection/transport/serial_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "connection/transport/logging_transport.h"
#include "connection/transport/transport_error.h"

namespace orbel {
namespace {

// Some rows share a text: EACCES with EPERM, EBADF with ENODEV and ENXIO, ECANCELED with EINTR.
// EPIPE gives the same generic text as having no code at all.
TEST(SerialErrorsTest, ErrnoLandsOnTheWindowsRows) {
  struct Case {
    int errnoValue;
    const char* text;
  };
  const std::vector<Case> cases{
      {ENOENT, "找不到该串口（设备可能已断开）"},
      {EACCES, "串口被拒绝访问（可能已被其他程序打开或占用）"},
      {EPERM, "串口被拒绝访问（可能已被其他程序打开或占用）"},
      {EBADF, "设备句柄已失效（设备可能已断开）"},
      {ENODEV, "设备句柄已失效（设备可能已断开）"},
      {ENXIO, "设备句柄已失效（设备可能已断开）"},
      {EINVAL, "设备不识别此命令（设备可能已断开）"},
      {EIO, "设备连接异常（设备可能已断开）"},
      {EBUSY, "端口已被其他程序占用，请关闭占用程序后重试"},
      {ETIMEDOUT, "等待设备响应超时（设备可能已断开）"},
      {ECANCELED, "操作已被中止（设备可能已断开）"},
      {EINTR, "操作已被中止（设备可能已断开）"},
      {EPIPE, "设备通信失败，可能已断开连接"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(friendlySerialError(serialErrorCodeFromErrno(c.errnoValue)), QString::fromUtf8(c.text))
        << c.errnoValue;
  }
  EXPECT_EQ(friendlySerialError(std::nullopt), QStringLiteral("设备通信失败，可能已断开连接"));
  // friendlySerialError also accepts a raw code directly, not only one converted from errno.
  EXPECT_EQ(friendlySerialError(121), QStringLiteral("等待设备响应超时（设备可能已断开）"));
}

// errorText returns a TransportError's bare message, without the "TransportError: " prefix that
// toString adds. SerialPortError and std::system_error are mapped by their code; any other
// exception, or an exception_ptr holding a non-exception such as an int, gets the generic text.
TEST(SerialErrorsTest, ErrorTextOfEachKind) {
  const TransportError transport(QStringLiteral("串口未打开"));
  EXPECT_EQ(transport.toString(), QStringLiteral("TransportError: 串口未打开"));
  EXPECT_EQ(errorText(transport), QStringLiteral("串口未打开"));
  EXPECT_EQ(errorText(SerialPortError(32)), QStringLiteral("端口已被其他程序占用，请关闭占用程序后重试"));
  EXPECT_EQ(errorText(std::system_error(EACCES, std::generic_category())),
            QStringLiteral("串口被拒绝访问（可能已被其他程序打开或占用）"));
  EXPECT_EQ(errorText(std::runtime_error("x")), QStringLiteral("设备通信失败，可能已断开连接"));
  EXPECT_EQ(errorText(std::make_exception_ptr(transport)), QStringLiteral("串口未打开"));
  EXPECT_EQ(errorText(std::make_exception_ptr(42)), QStringLiteral("设备通信失败，可能已断开连接"));
}

// Printable ASCII passes through unchanged, quote, backslash and tilde included; CR and LF become
// \r and \n; every other byte, NUL and 0x7f or above included, becomes a lowercase \xNN.
TEST(LoggingTransportTest, EscapesBytesForTheLog) {
  struct Case {
    QByteArray bytes;
    const char* text;
  };
  const std::vector<Case> cases{
      {"ok\r\n", "ok\\r\\n"},
      {"?", "?"},
      {QByteArray::fromHex("FFAA0801015AA555"), "\\xff\\xaa\\x08\\x01\\x01Z\\xa5U"},
      {QByteArray("a\0\"\\~", 5), "a\\x00\"\\~"},
      {QByteArray::fromHex("18857F"), "\\x18\\x85\\x7f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoggingTransport::escapeBytes(c.bytes), QString::fromUtf8(c.text)) << c.text;
}

}  // namespace
}  // namespace orbel
