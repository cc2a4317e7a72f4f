// Property: any bytes decode to a frame or to none without crashing; a decoded frame encodes
// back to exactly the bytes it came from (up to its declared length); the reply decoders either
// read a record or fail with std::out_of_range, never anything else; the CRC is total.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_base_info.h"
#include "connection/protocol/ruva/ruva_crc.h"
#include "connection/protocol/ruva/ruva_extended_info.h"
#include "connection/protocol/ruva/ruva_frame.h"
#include "connection/protocol/ruva/ruva_system_status.h"

namespace {
template <typename Fn>
void tolerant(Fn&& decode) {
  try {
    decode();
  } catch (const std::out_of_range&) {
    // a short payload: the caller's failed decode
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)ruvaCrc32(bytes);
  (void)toHex(bytes.first(std::min<qsizetype>(bytes.size(), 64)));
  const std::optional<RuvaFrame> frame = RuvaFrame::tryDecode(bytes);
  if (!frame) return 0;
  const QByteArray wire = frame->encode();
  if (wire.size() > bytes.size() || QByteArrayView(wire) != bytes.first(wire.size())) std::abort();
  if (RuvaFrame::tryDecode(wire) != frame) std::abort();

  tolerant([&] { (void)RuvaSystemStatus::parse(*frame); });
  tolerant([&] { (void)RuvaBaseInfo::parse(*frame); });
  tolerant([&] { (void)RuvaExtendedInfo::parse(*frame); });
  tolerant([&] {
    const RuvaAppInfo info = RuvaAppInfo::parse(*frame);
    if (const auto bundle = BundleStatus::fromAppInfo(info)) {
      (void)bundle->display();
      const BundleChannel channel = bundle->channel();
      if (!channel.legacy && (channel.number < 0 || channel.number > 99)) std::abort();
    }
  });
  return 0;
}
