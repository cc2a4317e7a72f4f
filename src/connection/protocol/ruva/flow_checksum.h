#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace orbel {

// The cheap whole-job checksum both ends compute: the bytes at 0, 40960, 81920 ... plus the last
// byte, modulo 2^32 (a one-byte job counts its byte twice); 0 for an empty job.
std::uint32_t ruvaFlowFastCheckSum(QByteArrayView bytes);

}  // namespace orbel
