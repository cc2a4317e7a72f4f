/*
 * Parses the base-information reply into a hardware version and an eight-character serial, and
 * throws if the payload stops short.
 */
#include "connection/protocol/ruva/ruva_base_info.h"

#include "connection/protocol/byte_utils.h"

namespace orbel {

RuvaBaseInfo RuvaBaseInfo::parse(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  RuvaBaseInfo info;
  info.serial = getUtf8(p, 8, 8);  // checks the whole length first
  info.hardwareVersion = RuvaVersion{getUint8(p, 5), getUint8(p, 6), getUint8(p, 7)};
  return info;
}

}  // namespace orbel
