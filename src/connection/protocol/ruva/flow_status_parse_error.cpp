/*
 * Builds the exception thrown for a flow-status payload under 44 bytes, and caches its UTF-8 text
 * for what().
 */
#include "connection/protocol/ruva/flow_status_parse_error.h"

namespace orbel {

// what_ is built from toString, which reads payloadLength_; declaring the length first means it is
// already set by then.
FlowStatusParseError::FlowStatusParseError(int payloadLength)
    : payloadLength_(payloadLength), what_(toString().toUtf8()) {}

QString FlowStatusParseError::toString() const {
  return QStringLiteral("FlowStatusParseError(payload=%1, 期望 ≥ %2)").arg(payloadLength_).arg(kMinPayload);
}

}  // namespace orbel
