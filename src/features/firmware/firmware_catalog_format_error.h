#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace orbel {

// A catalogue document whose root or sections are broken. Bad entries are skipped instead.
class FirmwareFormatError : public std::exception {
 public:
  explicit FirmwareFormatError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

  const QString& message() const { return message_; }
  QString toString() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace orbel
