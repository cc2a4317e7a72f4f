/*
 * Samples one byte per 40960-byte stride and adds the last byte, letting the 32-bit sum wrap.
 */
#include "connection/protocol/ruva/flow_checksum.h"

namespace orbel {

std::uint32_t ruvaFlowFastCheckSum(QByteArrayView bytes) {
  if (bytes.isEmpty()) return 0;
  constexpr qsizetype kStride = 40960;
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i < bytes.size(); i += kStride) sum += static_cast<std::uint8_t>(bytes[i]);
  // A 100000-byte job adds bytes 0, 40960, 81920 and 99999.
  return sum + static_cast<std::uint8_t>(bytes.back());
}

}  // namespace orbel
