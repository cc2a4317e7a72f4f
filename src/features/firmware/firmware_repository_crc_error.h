#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>

namespace orbel {

// A downloaded image whose CRC differs from its catalogue entry.
class FirmwareCrcError : public std::exception {
 public:
  FirmwareCrcError(std::uint32_t expected, std::uint32_t actual)
      : expected_(expected), actual_(actual), what_(toString().toUtf8()) {}

  std::uint32_t expected() const { return expected_; }
  std::uint32_t actual() const { return actual_; }
  // "FirmwareCrcError(期望 0x" + expected + "，实际 0x" + actual + ")", upper-case hex.
  QString toString() const {
    return QStringLiteral("FirmwareCrcError(期望 0x") + QString::number(expected_, 16).toUpper() +
           QStringLiteral("，实际 0x") + QString::number(actual_, 16).toUpper() + QLatin1Char(')');
  }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  std::uint32_t expected_;
  std::uint32_t actual_;
  QByteArray what_;
};

}  // namespace orbel
