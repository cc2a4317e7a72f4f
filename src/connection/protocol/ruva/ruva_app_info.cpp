/*
 * Parses the application-table reply into a map of entries keyed by application code.
 */
#include "connection/protocol/ruva/ruva_app_info.h"

#include "connection/protocol/byte_utils.h"

namespace orbel {

RuvaAppInfo RuvaAppInfo::parse(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  RuvaAppInfo info;
  info.current = getUint8(p, 2);
  const int count = getUint8(p, 3);
  // Example: entry 2 starts at offset 36. It is read only if the payload has 48 bytes, and its
  // info only if it has 52; otherwise info stays 0. An entry that repeats an earlier code replaces
  // it in the map.
  for (int i = 0; i < count; ++i) {
    const qsizetype base = 4 + 16 * static_cast<qsizetype>(i);
    if (base + 12 > p.size()) break;
    RuvaAppEntry entry;
    entry.code = getUint8(p, base);
    entry.version = RuvaVersion{getUint8(p, base + 1), getUint8(p, base + 2), getUint8(p, base + 3)};
    entry.info = base + 16 <= p.size() ? getUint32LE(p, base + 12) : 0;
    info.entries[entry.code] = entry;
  }
  return info;
}

}  // namespace orbel
