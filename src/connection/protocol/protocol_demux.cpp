#include "connection/protocol/protocol_demux.h"

#include <algorithm>

namespace orbel {

namespace {
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
}  // namespace

ProtocolDemux::ProtocolDemux(QObject* parent) : QObject(parent) {
  frame_.reserve(RuvaFrame::kMaxFrameLength);
  text_.reserve(256);
}

void ProtocolDemux::feed(QByteArrayView bytes) {
  const char* data = bytes.data();
  const qsizetype size = bytes.size();
  qsizetype i = 0;
  while (i < size && !disposed_) {
    if (inFrame_) {
      feedFrame(bytes, i);
      continue;
    }
    // Text runs are copied whole up to the next line feed or frame header.
    qsizetype j = i;
    while (j < size) {
      const auto c = static_cast<unsigned char>(data[j]);
      if (c == kLineFeed || c == RuvaFrame::kHeader) break;
      ++j;
    }
    if (j > i) appendText(data + i, j - i);
    if (j == size) return;
    flushText();
    if (static_cast<unsigned char>(data[j]) == RuvaFrame::kHeader) startFrame();
    i = j + 1;
  }
}

void ProtocolDemux::feedFrame(QByteArrayView bytes, qsizetype& index) {
  if (frame_.size() < 3) {
    const auto b = static_cast<unsigned char>(bytes[index++]);
    frame_.append(static_cast<char>(b));
    if (frame_.size() == 2 && b != RuvaFrame::kShortMarker && b != RuvaFrame::kLongMarker) {
      // Not a frame after all: the 0xFF stays as text, the byte after it is dropped.
      leaveFrame();
      const char header = static_cast<char>(RuvaFrame::kHeader);
      appendText(&header, 1);
      return;
    }
    if (frame_.size() < 3) return;
    expected_ = b + (static_cast<unsigned char>(frame_[1]) == RuvaFrame::kLongMarker ? 256 : 0);
    if (expected_ == 0) {
      // 0xAA with length 0 declares no frame at all: drop the three bytes.
      leaveFrame();
      return;
    }
    if (frame_.size() < expected_) return;
  } else {
    const qsizetype take = std::min<qsizetype>(expected_ - frame_.size(), bytes.size() - index);
    frame_.append(bytes.sliced(index, take));
    index += take;
    if (frame_.size() < expected_) return;
  }

  const std::optional<RuvaFrame> frame = RuvaFrame::tryDecode(QByteArrayView(frame_).first(expected_));
  // Only a declared length below 3 leaves header bytes over; they are read again as input.
  const QByteArray remainder = frame_.size() > expected_ ? frame_.sliced(expected_) : QByteArray();
  leaveFrame();
  if (frame) Q_EMIT events(ProtocolEvent{RuvaFrameEvent{*frame}});
  if (!remainder.isEmpty() && !disposed_) feed(remainder);
}

void ProtocolDemux::startFrame() {
  inFrame_ = true;
  frame_.resize(0);
  frame_.append(static_cast<char>(RuvaFrame::kHeader));
  expected_ = 0;
}

void ProtocolDemux::leaveFrame() {
  inFrame_ = false;
  frame_.resize(0);
  expected_ = 0;
}

void ProtocolDemux::appendText(const char* data, qsizetype size) {
  if (textCut_) return;
  const qsizetype room = kMaxLineBytes - text_.size();
  if (size <= room) {
    text_.append(data, size);
    return;
  }
  text_.append(data, room);
  textCut_ = true;
  cutWarning_.warn(QStringLiteral("[会话] 设备发来的文本行超过 ") + QString::number(kMaxLineBytes) +
                   QStringLiteral(" 字节仍无换行，超出部分已丢弃"));
}

void ProtocolDemux::flushText() {
  textCut_ = false;
  // Lines end in "\r" (the line feed never enters the buffer): chop that before looking for
  // carriage returns inside the line, which are rare.
  while (!text_.isEmpty() && text_.back() == '\r') text_.chop(1);
  if (text_.isEmpty()) return;
  if (text_.contains(static_cast<char>(kCarriageReturn))) text_.removeIf([](char c) { return c == '\r'; });
  const QString line = QString::fromLatin1(text_.constData(), text_.size());
  text_.resize(0);
  if (!disposed_) Q_EMIT events(ProtocolEvent{GrblLineEvent{line}});
}

void ProtocolDemux::dispose() {
  disposed_ = true;
  cutWarning_.flush();
  QObject::disconnect(this, &ProtocolDemux::events, nullptr, nullptr);
}

}  // namespace orbel
