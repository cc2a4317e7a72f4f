#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include "connection/protocol/protocol_event.h"
#include "core/logging/repeated_warning.h"

namespace orbel {

// Splits the device's byte stream into GRBL text lines and maker frames (which begin 0xFF,
// then 0xAA or 0xAB). State survives between feeds, so lines and frames may arrive in any
// number of pieces. Malformed input never fails: a bad second byte turns the 0xFF into text,
// a frame that does not decode is dropped.
class ProtocolDemux : public QObject {
  Q_OBJECT

 public:
  // A line without a line feed is cut here; the rest of it is dropped until the line feed.
  static constexpr qsizetype kMaxLineBytes = 4096;

  explicit ProtocolDemux(QObject* parent = nullptr);

  // Processes a received chunk; events are emitted during the call.
  void feed(QByteArrayView bytes);

  // Closes the event stream: no event is emitted after this. The count of cut lines not yet
  // logged is written now.
  void dispose();
  bool isDisposed() const { return disposed_; }

 Q_SIGNALS:
  // Delivered synchronously, inside the feed() that produced it.
  void events(const orbel::ProtocolEvent& event);

 private:
  void appendText(const char* data, qsizetype size);
  void flushText();
  void startFrame();
  void leaveFrame();
  // Takes frame bytes from `index` on (one at a time until the length is known, then as many
  // as the frame still needs) and emits the frame once it is complete.
  void feedFrame(QByteArrayView bytes, qsizetype& index);

  bool inFrame_ = false;
  int expected_ = 0;
  QByteArray frame_;
  QByteArray text_;
  bool textCut_ = false;  // the current line passed kMaxLineBytes: drop until its line feed
  // A device that sends nothing but long lines would otherwise add a warning per line.
  RepeatedWarning cutWarning_;
  bool disposed_ = false;
};

}  // namespace orbel
