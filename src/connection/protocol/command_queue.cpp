#include "connection/protocol/command_queue.h"

#include <exception>

#include "connection/protocol/grbl_line_check.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {
const QString& disconnectedText() {
  static const QString text = QStringLiteral("disconnected");
  return text;
}

QString exceptionText(const std::exception& e) {
  return QString::fromUtf8(e.what());
}

bool isPlainLine(const QString& line) {
  for (QChar c : line) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  }
  return true;
}
}  // namespace

CommandQueue::CommandQueue(SendFunction send, QObject* parent) : QObject(parent), send_(std::move(send)) {}

CommandQueue::~CommandQueue() {
  // Nobody may wait for ever on a queue that is gone.
  if (!waiting_.empty() || !inFlight_.empty()) clear();
}

CommandReply CommandQueue::send(QString line) {
  if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
  if (disposed_) return CommandReply::completed(GrblCommandResult{false, disconnectedText(), {}});

  Pending pending;
  if (isPlainLine(line) && line.size() + 1 < rxBuffer_) {
    // The common case, printable ASCII that fits: no copy through the full check.
    pending.bytes = line.toLatin1();
    pending.cost = static_cast<int>(line.size()) + 1;
  } else {
    const GrblLineCheck check = GrblLineCheck::of(line, rxBuffer_);
    if (!check.sendable()) {
      const QString error = check.errorText();
      AppLogger::instance().warning(QStringLiteral("[会话] ") + error);
      return CommandReply::completed(GrblCommandResult{false, error, {}});
    }
    pending.bytes = check.line.toLatin1();
    pending.cost = check.cost;
  }
  pending.bytes.append('\n');
  CommandReply reply = pending.reply;
  waiting_.push_back(std::move(pending));
  pump();
  return reply;
}

void CommandQueue::sendRealtime(const QByteArray& bytes) {
  send_(bytes);
}

void CommandQueue::pump() {
  while (!waiting_.empty()) {
    Pending& head = waiting_.front();
    if (head.cost >= rxBuffer_) {
      // Only a smaller buffer set after it was queued makes a line this long: it would block
      // everything behind it for ever.
      Pending dropped = std::move(head);
      waiting_.pop_front();
      const QString error =
          GrblLineCheck::of(QString::fromLatin1(dropped.bytes.chopped(1)), rxBuffer_).errorText();
      AppLogger::instance().warning(QStringLiteral("[会话] ") + error);
      dropped.reply.complete(GrblCommandResult{false, error, {}});
      continue;
    }
    if (inFlightBytes_ + head.cost >= rxBuffer_) return;
    inFlight_.push_back(std::move(head));
    waiting_.pop_front();
    inFlightBytes_ += inFlight_.back().cost;
    send_(inFlight_.back().bytes);
  }
}

void CommandQueue::setRxBuffer(int bytes) {
  rxBuffer_ = bytes > 0 ? bytes : kDefaultRxBuffer;
  pump();
}

void CommandQueue::onLine(const QString& line) {
  if (line.startsWith(QLatin1Char('<'))) {
    if (const std::optional<GrblStatus> status = GrblStatus::tryParse(line)) {
      if (!disposed_) Q_EMIT statusStream(*status);
    }
    return;
  }
  const bool isOk = line == QLatin1String("ok");
  if (isOk || line.startsWith(QLatin1String("error"))) {
    completeOldest(isOk ? GrblCommandResult{true, std::nullopt, {}} : GrblCommandResult{false, line, {}});
    try {
      pump();
    } catch (const std::exception& e) {
      // The link failed under a queued line: the transport has marked itself lost, and its
      // owner clears this queue. Nothing may escape into the demultiplexer's feed.
      AppLogger::instance().warning(QStringLiteral("[会话] 发送排队命令失败: ") + exceptionText(e));
    }
    return;
  }
  const bool alarm = line.startsWith(QLatin1String("ALARM:"));
  if (!inFlight_.empty()) appendResponse(line);
  if (alarm && !disposed_) Q_EMIT alarmLine(line);
}

void CommandQueue::appendResponse(const QString& line) {
  // The controller answers in order: what comes before a reply belongs to the oldest command
  // still waiting for one, not to whichever was sent last.
  Pending& owner = inFlight_.front();
  if (owner.responses.size() < kMaxResponses) {
    owner.responses.append(line);
  } else if (!owner.responsesCut) {
    owner.responsesCut = true;
    AppLogger::instance().warning(QStringLiteral("[会话] 命令 \"") +
                                  QString::fromLatin1(owner.bytes.chopped(1)) +
                                  QStringLiteral("\" 的响应超过 ") + QString::number(kMaxResponses) +
                                  QStringLiteral(" 行，其余已丢弃"));
  }
}

void CommandQueue::completeOldest(GrblCommandResult result) {
  if (inFlight_.empty()) return;  // a reply nobody waits for (a realtime command's, or after clear)
  Pending done = std::move(inFlight_.front());
  inFlight_.pop_front();
  inFlightBytes_ = std::max(0, inFlightBytes_ - done.cost);
  result.responses = std::move(done.responses);
  done.reply.complete(std::move(result));
}

void CommandQueue::failAll(std::deque<Pending>& first, std::deque<Pending>& second, const QString& reason) {
  // Take both lists first: a completion must not see a half-emptied queue.
  std::deque<Pending> a = std::move(first);
  std::deque<Pending> b = std::move(second);
  first.clear();
  second.clear();
  inFlightBytes_ = 0;
  for (Pending& p : a) p.reply.complete(GrblCommandResult{false, reason, {}});
  for (Pending& p : b) p.reply.complete(GrblCommandResult{false, reason, {}});
}

void CommandQueue::abort(const QString& reason) {
  failAll(inFlight_, waiting_, reason);
}

void CommandQueue::clear() {
  failAll(waiting_, inFlight_, disconnectedText());
}

void CommandQueue::dispose() {
  clear();
  disposed_ = true;
  QObject::disconnect(this, &CommandQueue::statusStream, nullptr, nullptr);
}

}  // namespace orbel
