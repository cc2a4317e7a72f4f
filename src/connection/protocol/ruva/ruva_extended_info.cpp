/*
 * Parses the extended-information reply: three fixed 32-bit fields and, for newer replies, two
 * optional ones.
 */
#include "connection/protocol/ruva/ruva_extended_info.h"

#include "connection/protocol/byte_utils.h"

namespace orbel {

RuvaExtendedInfo RuvaExtendedInfo::parse(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  RuvaExtendedInfo info;
  info.mcuType = getUint32LE(p, 4);
  info.mcuFlash = getUint32LE(p, 8);
  info.sFlashSize = getUint32LE(p, 12);
  // A version-1 reply of 48 bytes, or a version-2 reply of 44 bytes, leaves both optionals empty.
  if (frame.ver >= 2 && p.size() >= 48) {
    info.sFlashValidSize = getUint32LE(p, 40);
    info.blockSize = getUint32LE(p, 44);
  }
  return info;
}

}  // namespace orbel
