/*
 * Parses the system-status reply into the running app code, a power flag and an error code.
 */
#include "connection/protocol/ruva/ruva_system_status.h"

#include "connection/protocol/byte_utils.h"

namespace orbel {

RuvaSystemStatus RuvaSystemStatus::parse(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  RuvaSystemStatus status;
  status.app = getUint8(p, 3);
  // Power counts as on when the bit is clear: a value of 0x0001 reads as off, 0x0000 as on.
  status.poweredOn = (getUint16LE(p, 4) & 0x1) == 0;
  status.error = RuvaSystemError{getUint16LE(p, 6) & 0xFF};
  return status;
}

}  // namespace orbel
