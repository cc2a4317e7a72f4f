/*
 * Converts the board's status record into the host codec's RuvaFlowStatus and its payload, so both
 * ends share one encoding.
 */
#include "sim/flow_frames.h"

namespace orbel::sim::flow {

RuvaFlowStatus StatusRecord::toHost() const {
  return RuvaFlowStatus{state, error, work,     drop, expect,    length,   commit,
                        tag,   start, checksum, grbl, workTotal, workDone, flush};
}

QByteArray encodeStatus(const StatusRecord& record) {
  return record.toHost().toPayload();
}

}  // namespace orbel::sim::flow
