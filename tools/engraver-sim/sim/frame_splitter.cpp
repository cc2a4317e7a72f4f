/*
 * Cuts framed packets out of a byte stream fed one byte at a time and passes every byte outside a
 * frame to the text hook. A header, a marker and a length byte open a frame. Once the declared
 * number of bytes is in, finish() checks the tail and decodes the frame. deadline() and expire()
 * let the caller drop a frame that stalls.
 */
#include "sim/frame_splitter.h"

#include "connection/protocol/ruva/ruva_crc.h"
#include "sim/flow_frames.h"

namespace orbel::sim {

namespace {

QString hex(std::uint8_t byte) {
  return QStringLiteral("0x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

}  // namespace

void FrameSplitter::reset() {
  inFrame_ = false;
  expected_ = 0;
  frame_.clear();
}

void FrameSplitter::feed(std::uint8_t byte, SimTime now) {
  if (!inFrame_) {
    if (byte == RuvaFrame::kHeader) {
      inFrame_ = true;
      frame_ = QByteArray(1, static_cast<char>(byte));
      lastByte_ = now;
    } else {
      hooks_.text(byte);
    }
    return;
  }
  frame_.append(static_cast<char>(byte));
  lastByte_ = now;
  const qsizetype n = frame_.size();
  if (n == 2 && byte != RuvaFrame::kShortMarker && byte != RuvaFrame::kLongMarker) {
    hooks_.violation(QStringLiteral("byte 0xFF not followed by a frame marker (%1)").arg(hex(byte)));
    reset();
    // The offending byte is fed again outside a frame, so a second header starts a new frame and
    // anything else goes on as text.
    feed(byte, now);
    return;
  }
  if (n == 3) {
    // The length counts the whole frame, header and marker included; the long marker adds 256, so
    // length byte 0x10 means 272 bytes.
    expected_ = byte + (static_cast<std::uint8_t>(frame_[1]) == RuvaFrame::kLongMarker ? 256 : 0);
    if (expected_ < RuvaFrame::kMinFrameLength) {
      hooks_.violation(
          QStringLiteral("frame declares %1 bytes, fewer than the smallest frame").arg(expected_));
      reset();
    }
    return;
  }
  if (n >= 3 && n == expected_) finish();
}

void FrameSplitter::finish() {
  // Copied, then reset first, so the splitter is ready for the next byte whichever way the checks
  // below end.
  const QByteArray bytes = frame_;
  reset();
  const auto command = static_cast<std::uint8_t>(bytes[3]);
  const auto tail = static_cast<std::uint8_t>(bytes.back());
  const bool isData =
      (command & 0xF0) == 0x30 && bytes.size() > 5 && static_cast<std::uint8_t>(bytes[4]) == flow::kData;
  bool intact = true;
  if (isData) {
    // The CRC covers the bytes between header and tail. A mismatch is reported, yet the frame is
    // still delivered as not intact, while other frames with a wrong tail are dropped.
    const std::uint8_t crc = ruvaCrcTail(QByteArrayView(bytes).sliced(1, bytes.size() - 2));
    if (tail != crc) {
      hooks_.violation(
          QStringLiteral("DATA frame with CRC tail %1 where %2 was due").arg(hex(tail), hex(crc)));
      intact = false;
    }
  } else if (tail != RuvaFrame::kFixedTail) {
    hooks_.violation(
        QStringLiteral("frame (command %1) ends in %2 instead of 0x55").arg(hex(command), hex(tail)));
    return;
  }
  QByteArray fixed = bytes;
  fixed.back() = static_cast<char>(RuvaFrame::kFixedTail);
  std::optional<RuvaFrame> frame = RuvaFrame::tryDecode(fixed);
  if (!frame) {
    hooks_.violation(
        QStringLiteral("frame that does not decode: %1").arg(QString::fromLatin1(bytes.toHex(' '))));
    return;
  }
  if (isData) frame->tail = RuvaFrameTail::crc;
  hooks_.frame(*frame, intact);
}

void FrameSplitter::expire(SimTime now) {
  if (inFrame_ && now - lastByte_ >= kFrameTimeout) {
    hooks_.violation(QStringLiteral("frame cut off after %1 of %2 bytes").arg(frame_.size()).arg(expected_));
    reset();
  }
}

std::optional<SimTime> FrameSplitter::deadline() const {
  if (!inFrame_) return std::nullopt;
  return lastByte_ + kFrameTimeout;
}

}  // namespace orbel::sim
