#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace orbel {

// Why a download failed.
enum class FirmwareNetworkFailure {
  transport,  // connection, TLS or protocol failure
  status,     // an answer other than 200
  timeout,    // no connection within the connect time-out, or a stalled body
  cancelled,  // cancelled by the owner
  tooLarge,   // the body is larger than allowed for its kind
  insecure,   // not HTTPS, and not a loopback test address
  encoding,   // text that is not strict UTF-8
  file,       // the download could not be written to its file
};

// Any failure to fetch the catalogue, an image or an installer.
class FirmwareNetworkError : public std::exception {
 public:
  FirmwareNetworkError(QString url, QString message,
                       FirmwareNetworkFailure failure = FirmwareNetworkFailure::transport)
      : url_(std::move(url)), message_(std::move(message)), failure_(failure), what_(toString().toUtf8()) {}

  const QString& url() const { return url_; }
  const QString& message() const { return message_; }
  FirmwareNetworkFailure failure() const { return failure_; }
  bool cancelled() const { return failure_ == FirmwareNetworkFailure::cancelled; }
  // "FirmwareNetworkError(" + URL + "): " + message
  QString toString() const {
    return QStringLiteral("FirmwareNetworkError(") + url_ + QStringLiteral("): ") + message_;
  }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString url_;
  QString message_;
  FirmwareNetworkFailure failure_;
  QByteArray what_;
};

}  // namespace orbel
