#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "connection/protocol/command_reply.h"
#include "connection/protocol/grbl/grbl_status.h"
#include "connection/protocol/grbl_command_result.h"

namespace orbel {

// The GRBL line protocol over one link: character-counting flow control that never lets more
// than rxBuffer - 1 bytes wait unacknowledged in the device, replies matched in order to the
// oldest command in flight, status reports parsed and passed on, realtime bytes outside the
// queue. Lines that must not reach the controller (characters outside printable ASCII once
// comments are gone, or too long for its buffer) complete at once with ok false.
class CommandQueue : public QObject {
  Q_OBJECT

 public:
  // Hands bytes to the device; may throw (a TransportError on a closed port).
  using SendFunction = std::function<void(const QByteArray&)>;

  static constexpr int kDefaultRxBuffer = 128;
  // Lines collected for one command beyond this are dropped.
  static constexpr int kMaxResponses = 1000;

  explicit CommandQueue(SendFunction send, QObject* parent = nullptr);
  ~CommandQueue() override;

  // Queues one command line (one trailing line feed is removed) and pumps the queue. The reply
  // never times out: callers put their own limit around it. A failing send function propagates
  // out of this call; the command then stays in flight.
  CommandReply send(QString line);

  // Sends bytes at once, bypassing the queue and the count (the realtime commands).
  void sendRealtime(const QByteArray& bytes);

  // Every text line received from the device.
  void onLine(const QString& line);

  int rxBuffer() const { return rxBuffer_; }
  // 0 or less stores 128. Pumps the queue.
  void setRxBuffer(int bytes);

  // Completes every unanswered command, in flight first, with ok false and the reason.
  void abort(const QString& reason);
  // The same with "disconnected", waiting commands first.
  void clear();
  // clear(), then closes the status stream; later sends complete at once with "disconnected".
  void dispose();
  bool isDisposed() const { return disposed_; }

  int waitingCount() const { return static_cast<int>(waiting_.size()); }
  int inFlightCount() const { return static_cast<int>(inFlight_.size()); }
  // The sum of the costs of the commands in flight.
  int inFlightBytes() const { return inFlightBytes_; }

 Q_SIGNALS:
  // Parsed status reports, delivered synchronously from onLine.
  void statusStream(const orbel::GrblStatus& status);
  // An "ALARM:" line, delivered synchronously from onLine after it joined the oldest command's
  // responses. A limit alarm leaves the controller deaf to everything but a soft reset, so this
  // may be the only sign a waiting command will never be answered.
  void alarmLine(const QString& line);

 private:
  struct Pending {
    QByteArray bytes;  // the line and its line feed
    int cost = 0;
    CommandReply reply;
    QStringList responses;
    bool responsesCut = false;
  };

  void pump();
  void appendResponse(const QString& line);
  void completeOldest(GrblCommandResult result);
  void failAll(std::deque<Pending>& first, std::deque<Pending>& second, const QString& reason);

  SendFunction send_;
  int rxBuffer_ = kDefaultRxBuffer;
  std::deque<Pending> waiting_;
  std::deque<Pending> inFlight_;
  int inFlightBytes_ = 0;
  bool disposed_ = false;
};

}  // namespace orbel
