/*
 * Implements the virtual-time harness. ManualDeviceTimer keeps callbacks ordered by due time and
 * sequence number and runs them only when advanced. SimTransport passes sent bytes straight to the
 * simulator and hands its output to listeners on deliver(). VirtualDriver alternates between
 * draining Qt events and delivering output, and moving both clocks to the next due event.
 * LogCapture points the logger at a temporary folder for its lifetime.
 */
#include "virtual_sim_link.h"

#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel::test {

// The handle keeps only a weak pointer: cancelling after the timer is gone does nothing, and
// erasing a key that has already run does nothing.
ListenerHandle ManualDeviceTimer::after(std::chrono::milliseconds delay, std::function<void()> callback) {
  const auto key = std::make_pair(now_ + delay, nextId_++);
  due_->emplace(key, std::move(callback));
  std::weak_ptr<std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>>> weak =
      due_;
  return ListenerHandle([weak, key] {
    if (auto due = weak.lock()) due->erase(key);
  });
}

std::optional<std::chrono::milliseconds> ManualDeviceTimer::nextDue() const {
  if (due_->empty()) return std::nullopt;
  return due_->begin()->first.first;
}

void ManualDeviceTimer::advanceTo(std::chrono::milliseconds time) {
  while (!due_->empty() && due_->begin()->first.first <= time) {
    // Extracting before the call lets the callback schedule or cancel others without breaking the
    // loop. now_ equals that callback's own due time while it runs.
    auto node = due_->extract(due_->begin());
    now_ = node.key().first;
    node.mapped()();
  }
  // The clock never moves backwards, even when the target lies before the last callback's time.
  now_ = std::max(now_, time);
}

void SimTransport::send(const QByteArray& bytes) {
  if (state_ != TransportState::connected) throw TransportError(QStringLiteral("串口未打开"));
  sim_.write(bytes);
}

QCoro::Task<void> SimTransport::disconnect() {
  if (state_ != TransportState::disconnected) {
    state_ = TransportState::disconnected;
    Q_EMIT stateChanges(state_);
  }
  co_return;
}

bool SimTransport::deliver() {
  const QByteArray bytes = sim_.takeOutput();
  // Output is taken even when disconnected or muted, so it is discarded then rather than delivered
  // later.
  if (bytes.isEmpty() || state_ != TransportState::connected || muted_) return false;
  received_ += bytes;
  Q_EMIT incoming(bytes);
  return true;
}

bool VirtualDriver::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  using namespace std::chrono;
  const milliseconds end = timer_.now() + limit;
  while (!done()) {
    // Everything that happens at this instant: posted resumptions and the bytes already sent.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (transport_.deliver() || done()) continue;
    // Then on to the next event of either side.
    std::optional<milliseconds> next = timer_.nextDue();
    if (const auto simNext = sim_.nextEventIn()) {
      // The simulator's next event is rounded up to whole milliseconds and is at least 1 ms ahead,
      // so 200 µs becomes 1 ms and the loop always advances.
      const milliseconds simAt = timer_.now() + std::max(milliseconds(1), ceil<milliseconds>(*simNext));
      if (!next || simAt < *next) next = simAt;
    }
    if (!next) next = timer_.now() + milliseconds(1);
    // Stops without stepping past the limit and reports whether `done` holds.
    if (*next > end) return done();
    sim_.advance(duration_cast<microseconds>(*next - timer_.now()));
    timer_.advanceTo(*next);
  }
  return true;
}

LogCapture::LogCapture() {
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(dir_.path());
  AppLogger::instance().setMinLevel(LogLevel::info);
}

LogCapture::~LogCapture() {
  AppLogger::instance().resetForTesting();
}

QStringList LogCapture::messages() const {
  QStringList result;
  const auto path = AppLogger::instance().logFilePath();
  if (!path) return result;
  for (const QString& line : readLines(*path)) result << logMessage(line);
  return result;
}

QStringList LogCapture::messagesTagged(const QStringList& tags) const {
  QStringList result;
  for (const QString& message : messages()) {
    for (const QString& tag : tags) {
      if (message.startsWith(tag)) {
        result << message;
        break;
      }
    }
  }
  return result;
}

}  // namespace orbel::test
