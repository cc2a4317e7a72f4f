/*
 * Plays the host end of a simulated link for tests. line() and frame() write into the EngraverSim.
 * run() advances time and then calls collect(), which moves output into pending and splits it into
 * frames and text lines. A partial frame or line stays in pending until a later collect()
 * completes it. The free functions build flow frames byte by byte, and readFlowRecord reads a
 * status reply back into fields.
 */
#pragma once

#include "sim/engraver_sim.h"
#include "tools/engraver-sim/grbl_test_rig.h"

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/ruva_frame.h"

#include <QByteArray>
#include <QList>

namespace orbel::sim::test {

// The host end of a simulated link, as a test drives it: sends lines and frames, and sorts what
// comes back into text lines and frames (a frame starts with 0xFF 0xAA/0xAB and ends in 0x55).
struct SimHost {
  // Collecting at once makes any output produced during construction show up in lines.
  explicit SimHost(SimConfig config = {}) : sim(std::move(config)) { collect(); }

  void line(const QByteArray& text) { sim.write(QByteArray(text + '\n')); }
  void frame(const RuvaFrame& f) { sim.write(f.encode()); }
  void run(SimDuration dt) {
    sim.advance(dt);
    collect();
  }
  void runMs(int ms) { run(std::chrono::milliseconds(ms)); }

  // Sends the frame and gives the first frame that answers within 500 ms.
  std::optional<RuvaFrame> request(const RuvaFrame& f) {
    // Frames are cleared first so that an older unread frame is not taken as the answer.
    frames.clear();
    frame(f);
    // The loop polls in 1 ms steps and stops at the first frame, which gives at most 500 ms.
    for (int i = 0; i < 500 && frames.isEmpty(); ++i) runMs(1);
    if (frames.isEmpty()) return std::nullopt;
    return frames.takeFirst();
  }

  QList<QByteArray> takeLines() { return std::exchange(lines, {}); }

  void collect() {
    pending += sim.takeOutput();
    while (!pending.isEmpty()) {
      if (static_cast<std::uint8_t>(pending[0]) == 0xFF) {
        if (pending.size() < 3) return;
        // The third byte is the length, and a second byte of 0xAB adds 256 to it. For example, FF
        // AB 04 means a 260-byte frame.
        const int total =
            static_cast<std::uint8_t>(pending[2]) + (static_cast<std::uint8_t>(pending[1]) == 0xAB ? 256 : 0);
        if (pending.size() < total) return;
        // A frame that fails to decode is dropped, but its bytes are still removed so that parsing
        // can go on.
        if (auto f = RuvaFrame::tryDecode(QByteArrayView(pending).first(total))) frames.append(*f);
        pending.remove(0, total);
        continue;
      }
      const qsizetype end = pending.indexOf('\n');
      if (end < 0) return;
      QByteArray text = pending.left(end);
      // Carriage returns are stripped and empty lines skipped, so "ok\r\n" becomes "ok".
      text.replace('\r', QByteArray());
      pending.remove(0, end + 1);
      if (!text.isEmpty()) lines.append(text);
    }
  }

  QStringList violationTexts() const {
    QStringList texts;
    for (const SimViolation& v : sim.violations()) texts.append(v.text);
    return texts;
  }

  EngraverSim sim;
  QByteArray pending;
  QList<QByteArray> lines;
  QList<RuvaFrame> frames;
};

// Host-side flow frames, written here from the frame layouts so the simulator's reader is checked
// against an independent writer.
inline RuvaFrame flowBegin(std::uint8_t flags, std::uint32_t start, std::uint32_t length, std::uint32_t tag,
                           std::uint32_t checksum) {
  LittleEndianWriter w;
  w.addUint8(0x11)
      .addUint8(flags)
      .addUint16LE(0)
      .addUint32LE(start)
      .addUint32LE(length)
      .addUint32LE(tag)
      .addUint32LE(checksum);
  return RuvaFrame{0x30, 0, w.bytes(), RuvaFrameTail::fixed};
}
inline RuvaFrame flowData(std::uint32_t offset, const QByteArray& bytes) {
  LittleEndianWriter w;
  w.addUint8(0x12)
      .addUint8(0)
      .addUint16LE(static_cast<std::uint16_t>(bytes.size()))
      .addUint32LE(offset)
      .addAll(bytes);
  return RuvaFrame{0x30, 0, w.bytes(), RuvaFrameTail::crc};
}
inline RuvaFrame flowClose(std::uint8_t kind, std::uint32_t tag) {
  LittleEndianWriter w;
  w.addUint8(kind).addUint8(0).addUint8(0).addUint8(0).addUint32LE(tag);
  return RuvaFrame{0x30, 0, w.bytes(), RuvaFrameTail::fixed};
}
inline RuvaFrame flowStatusRequest() {
  return RuvaFrame{0x10, 0, QByteArray("\x02\x01\x04", 3), RuvaFrameTail::fixed};
}

// The status record read back by its documented offsets.
struct FlowRecord {
  int state, error, work, drop;
  std::uint32_t expect, length, commit, tag, start, checksum;
  int grbl;
  std::uint32_t workTotal, workDone;
};
inline std::optional<FlowRecord> readFlowRecord(const std::optional<RuvaFrame>& f) {
  // A reply is rejected unless it has command 0x10, at least 44 payload bytes and the header 02
  // 04. Byte 4 and bytes 33 to 35 are never read.
  if (!f || f->cmd != 0x10 || f->payload.size() < 44 || f->payload[0] != 0x02 || f->payload[1] != 0x04) {
    return std::nullopt;
  }
  const QByteArray& p = f->payload;
  return FlowRecord{static_cast<std::uint8_t>(p[2]),
                    static_cast<std::uint8_t>(p[3]),
                    static_cast<std::uint8_t>(p[5]),
                    getUint16LE(p, 6),
                    getUint32LE(p, 8),
                    getUint32LE(p, 12),
                    getUint32LE(p, 16),
                    getUint32LE(p, 20),
                    getUint32LE(p, 24),
                    getUint32LE(p, 28),
                    static_cast<std::uint8_t>(p[32]),
                    getUint32LE(p, 36),
                    getUint32LE(p, 40)};
}

}  // namespace orbel::sim::test
