#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace orbel {

// The one failure of the transport layer. Its message is a Chinese sentence for the user,
// shown unchanged by the error views.
class TransportError : public std::exception {
 public:
  explicit TransportError(QString message);

  const QString& message() const { return message_; }
  // "TransportError: " + message
  QString toString() const;
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

}  // namespace orbel
