// Property: any bytes, taken as a status payload or as a flow frame payload, read as a record or
// as none without crashing or throwing; a status record that parsed writes back a payload that
// parses to the same record and whose text form is never empty; a DATA frame that parsed carries
// exactly the count it declares and builds back to the same payload (reserved byte aside).
#include <cstdint>
#include <cstdlib>

#include "connection/protocol/ruva/flow_frames.h"
#include "connection/protocol/ruva/flow_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  const RuvaFrame frame{0x10, 0, bytes, RuvaFrameTail::fixed};
  if (const auto status = RuvaFlowStatus::tryParse(frame)) {
    if (!RuvaFlowStatus::isStatusAnswer(frame)) std::abort();
    if (status->toString().isEmpty()) std::abort();
    const auto again = RuvaFlowStatus::tryParse(status->toFrame());
    // Written back, the unknown codes are already mapped, so the record is a fixed point.
    const RuvaFlowStatus expected = status->copyWith({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                                     std::optional<std::uint32_t>(status->flush.value_or(0)));
    if (!again || *again != expected) std::abort();
  }

  if (const auto flowData = tryParseFlowData(bytes)) {
    if (flowData->bytes.size() + 8 != bytes.size()) std::abort();
    // Byte 1 is reserved and not checked by the reader; everything else builds back.
    if (buildFlowData(flowData->offset, flowData->bytes).payload.sliced(2) != bytes.sliced(2)) std::abort();
  }
  if (const auto begin = tryParseFlowBegin(bytes)) {
    const RuvaFrame rebuilt =
        buildFlowBegin(begin->flags, begin->checksum, begin->tag, begin->start, begin->length);
    if (tryParseFlowBegin(rebuilt.payload)->start != begin->start) std::abort();
  }
  (void)tryParseFlowClose(bytes);
  (void)isFlowStatusRequest(bytes);
  return 0;
}
