#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace orbel {

// A flash that could not go on; the message is a complete sentence for the user.
class FirmwareFlashError : public std::exception {
 public:
  explicit FirmwareFlashError(QString message) : message_(std::move(message)), what_(toString().toUtf8()) {}
  const QString& message() const { return message_; }
  // "FirmwareFlashError: " + message
  QString toString() const { return QStringLiteral("FirmwareFlashError: ") + message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// The members or the bundle identity did not verify; the only failure that offers reflashing the
// whole bundle.
class BundleVerifyError : public FirmwareFlashError {
 public:
  using FirmwareFlashError::FirmwareFlashError;
};

}  // namespace orbel
