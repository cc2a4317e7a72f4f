/*
 * Converts the device's flow status answer, a little-endian record carried in an info-command
 * frame, to and from RuvaFlowStatus, and formats it for logs. tryParse reads fixed offsets and
 * treats the flush word as present only in longer answers. toPayload writes the same layout for
 * the device side and always includes flush.
 */
#include "connection/protocol/ruva/flow_status.h"

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/ruva_commands.h"

namespace orbel {

RuvaFlowStatus RuvaFlowStatus::copyWith(
    std::optional<RuvaFlowState> state, std::optional<RuvaFlowError> error,
    std::optional<RuvaWorkState> workState, std::optional<std::uint16_t> drop,
    std::optional<std::uint32_t> expect, std::optional<std::uint32_t> length,
    std::optional<std::uint32_t> commit, std::optional<std::uint32_t> tag, std::optional<std::uint32_t> start,
    std::optional<std::uint32_t> checksum, std::optional<std::uint8_t> grbl,
    std::optional<std::uint32_t> workTotal, std::optional<std::uint32_t> workDone,
    std::optional<std::optional<std::uint32_t>> flush) const {
  RuvaFlowStatus next = *this;
  next.state = state.value_or(this->state);
  next.error = error.value_or(this->error);
  next.workState = workState.value_or(this->workState);
  next.drop = drop.value_or(this->drop);
  next.expect = expect.value_or(this->expect);
  next.length = length.value_or(this->length);
  next.commit = commit.value_or(this->commit);
  next.tag = tag.value_or(this->tag);
  next.start = start.value_or(this->start);
  next.checksum = checksum.value_or(this->checksum);
  next.grbl = grbl.value_or(this->grbl);
  next.workTotal = workTotal.value_or(this->workTotal);
  next.workDone = workDone.value_or(this->workDone);
  // flush is an optional of an optional: an outer nullopt keeps the current value, while an outer
  // value holding nullopt clears it.
  next.flush = flush.value_or(this->flush);
  return next;
}

bool RuvaFlowStatus::isStatusAnswer(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  // Only the first two payload bytes are tested; the frame's command is not.
  return p.size() >= 2 && static_cast<std::uint8_t>(p[0]) == 0x02 && static_cast<std::uint8_t>(p[1]) == 0x04;
}

std::optional<RuvaFlowStatus> RuvaFlowStatus::tryParse(const RuvaFrame& frame) {
  // The status request's payload 02 01 04 has 01 in byte 1, so it never passes this test.
  if (!isStatusAnswer(frame) || frame.payload.size() < kMinPayload) return std::nullopt;
  const QByteArrayView p(frame.payload);
  RuvaFlowStatus s;
  s.state = ruvaFlowStateFromCode(getUint8(p, 2));
  s.error = ruvaFlowErrorFromCode(getUint8(p, 3));
  // Byte 4 is skipped; toPayload writes it as zero.
  s.workState = ruvaWorkStateFromCode(getUint8(p, 5));
  s.drop = getUint16LE(p, 6);
  s.expect = getUint32LE(p, 8);
  s.length = getUint32LE(p, 12);
  s.commit = getUint32LE(p, 16);
  s.tag = getUint32LE(p, 20);
  s.start = getUint32LE(p, 24);
  s.checksum = getUint32LE(p, 28);
  // Bytes 33-35 after grbl are padding.
  s.grbl = getUint8(p, 32);
  s.workTotal = getUint32LE(p, 36);
  s.workDone = getUint32LE(p, 40);
  // Answers shorter than kFlushPayload leave flush as none, so a caller can tell a missing counter
  // from a zero one.
  if (p.size() >= kFlushPayload) s.flush = getUint32LE(p, 44);
  return s;
}

QByteArray RuvaFlowStatus::toPayload() const {
  // The codes are 0 idle, 1 playing, 2 hold and 3 finished; the fallback 0 covers a value outside
  // the enum.
  const auto workCode = [](RuvaWorkState w) {
    switch (w) {
      case RuvaWorkState::idle:
        return 0;
      case RuvaWorkState::playing:
        return 1;
      case RuvaWorkState::hold:
        return 2;
      case RuvaWorkState::finished:
        return 3;
    }
    return 0;
  };
  LittleEndianWriter w;
  w.addUint8(0x02).addUint8(0x04);
  w.addUint8(static_cast<std::uint8_t>(ruvaFlowStateCode(state)));
  w.addUint8(static_cast<std::uint8_t>(ruvaFlowErrorCode(error)));
  w.addUint8(0);
  w.addUint8(static_cast<std::uint8_t>(workCode(workState)));
  w.addUint16LE(drop);
  w.addUint32LE(expect).addUint32LE(length).addUint32LE(commit).addUint32LE(tag);
  w.addUint32LE(start).addUint32LE(checksum);
  w.addUint8(grbl).addUint8(0).addUint8(0).addUint8(0);
  // Flush is always written, as 0 when it is none, so the payload is always 48 bytes: 8 of header
  // and drop, six words, grbl with 3 pad bytes, then three more words.
  w.addUint32LE(workTotal).addUint32LE(workDone).addUint32LE(flush.value_or(0));
  return w.takeBytes();
}

RuvaFrame RuvaFlowStatus::toFrame() const {
  return RuvaFrame{RuvaCmd::info, 0, toPayload(), RuvaFrameTail::fixed};
}

QString RuvaFlowStatus::toString() const {
  QString text = QStringLiteral("flow(state=%1 err=%2 expect=%3/%4 commit=%5")
                     .arg(orbel::toString(state), orbel::toString(error))
                     .arg(expect)
                     .arg(length)
                     .arg(commit);
  if (flush) text += QStringLiteral(" flush=%1").arg(*flush);
  // The checksum is printed in hex without padding, so 31 shows as csum=0x1f.
  text += QStringLiteral(" drop=%1 csum=0x%2 start=%3) work(%4 %5/%6 grbl=%7)")
              .arg(drop)
              .arg(checksum, 0, 16)
              .arg(start)
              .arg(orbel::toString(workState))
              .arg(workDone)
              .arg(workTotal)
              .arg(grbl);
  return text;
}

}  // namespace orbel
