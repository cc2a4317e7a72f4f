#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <deque>
#include <string>

#include "sim/engraver_sim.h"

namespace orbel::test {

// A program's run on the engraver simulator with its acceleration model, fed as a host does
// (character counting over the receive buffer), in simulated time from event to event.
struct TimedSimRun {
  double seconds = 0;          // from the first line sent until the machine is idle again
  QList<QByteArray> refusals;  // replies other than "ok"
  QList<QByteArray> listing;   // the "$$" listing the board gave before the job
  bool finished = false;
};

inline QByteArray exchange(sim::EngraverSim& engraver, const QByteArray& command) {
  engraver.write(QByteArray(command + '\n'));
  engraver.advance(std::chrono::milliseconds(5));
  return engraver.takeOutput();
}

// `setup` lines ("$120=200") are sent and answered before the job starts.
inline TimedSimRun runTimedOnEngraver(const std::string& program, const QList<QByteArray>& setup = {}) {
  sim::SimConfig config;
  config.acceleration = true;
  config.timeScale = 1;
  config.modelCode.reset();  // plain GRBL: nothing but the G-code stream on the link
  sim::EngraverSim engraver(config);
  engraver.advance(std::chrono::milliseconds(10));
  engraver.takeOutput();
  TimedSimRun run;
  for (const QByteArray& line : setup) exchange(engraver, line);
  for (const QByteArray& line : exchange(engraver, "$$").split('\n')) {
    if (line.startsWith('$')) run.listing.append(line.trimmed());
  }

  std::deque<QByteArray> lines;
  for (const QByteArray& raw : QByteArray::fromStdString(program).split('\n')) {
    const QByteArray line = raw.trimmed();
    if (!line.isEmpty()) lines.push_back(line + '\n');
  }
  const auto start = engraver.now();
  std::deque<qsizetype> inFlight;
  qsizetype used = 0;
  QByteArray received;
  for (long guard = 0; guard < 50'000'000; ++guard) {
    // A host faster than the machine: refill the receive buffer as long as answers come back,
    // before any time passes.
    for (bool progress = true; progress;) {
      progress = false;
      while (!lines.empty() && used + lines.front().size() <= config.rxBuffer) {
        engraver.write(lines.front());
        inFlight.push_back(lines.front().size());
        used += lines.front().size();
        lines.pop_front();
        progress = true;
      }
      received += engraver.takeOutput();
      for (qsizetype end = received.indexOf('\n'); end >= 0; end = received.indexOf('\n')) {
        const QByteArray reply = received.left(end).trimmed();
        received.remove(0, end + 1);
        if (reply.isEmpty() || reply.startsWith('<') || reply.startsWith('[')) continue;
        if (reply != "ok") run.refusals.append(reply);
        if (!inFlight.empty()) {
          used -= inFlight.front();
          inFlight.pop_front();
          progress = true;
        }
      }
    }
    if (lines.empty() && inFlight.empty() && engraver.state() == sim::SimGrblState::idle) {
      run.finished = true;
      break;
    }
    const auto next = engraver.nextEventIn();
    engraver.advance(next ? std::max(*next, sim::SimDuration(1)) : sim::SimDuration(1000));
  }
  run.seconds = std::chrono::duration<double>(engraver.now() - start).count();
  return run;
}

}  // namespace orbel::test
