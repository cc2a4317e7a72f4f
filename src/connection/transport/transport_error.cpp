/*
 * Caches the prefixed UTF-8 form so that what() returns a pointer valid for the life of the
 * object.
 */
#include "connection/transport/transport_error.h"

namespace orbel {

TransportError::TransportError(QString message) : message_(std::move(message)), what_(toString().toUtf8()) {}

QString TransportError::toString() const {
  return QStringLiteral("TransportError: ") + message_;
}

}  // namespace orbel
