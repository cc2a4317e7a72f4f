#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "sim/engraver_sim.h"

namespace orbel::test {

// What a generated program does on the engraver simulator: streamed as the program streams it
// (comment and empty lines stay on the host; their Chinese bytes would otherwise reach GRBL as
// realtime override commands), with GRBL's character counting (never more unanswered bytes than
// the receive buffer holds), motion in instantaneous simulated time; then the burn map and every
// answer that was not "ok".
struct SimRun {
  std::vector<sim::BurnSegment> burns;
  QList<QByteArray> errors;  // replies other than "ok" to the program's lines
  QStringList violations;    // protocol faults of the host
  bool finished = false;     // every line answered and the machine idle again
};

inline SimRun runOnSimulator(const std::vector<std::string>& program) {
  sim::SimConfig config;
  config.timeScale = 0;
  sim::EngraverSim engraver(config);
  engraver.advance(std::chrono::milliseconds(10));
  engraver.takeOutput();  // start-up banner

  SimRun run;
  QByteArray received;
  std::deque<int> inFlight;  // byte counts of the lines not answered yet
  int used = 0;
  std::size_t next = 0;
  const auto settle = [&] {
    engraver.advance(std::chrono::milliseconds(1));
    received += engraver.takeOutput();
    for (qsizetype end = received.indexOf('\n'); end >= 0; end = received.indexOf('\n')) {
      const QByteArray reply = received.left(end).trimmed();
      received.remove(0, end + 1);
      if (reply.isEmpty() || reply.startsWith('<') || reply.startsWith('[')) continue;
      if (reply != "ok") run.errors.append(reply);
      if (!inFlight.empty()) {
        used -= inFlight.front();
        inFlight.pop_front();
      }
    }
  };
  for (int guard = 0; guard < 50'000'000 && (next < program.size() || !inFlight.empty()); ++guard) {
    while (next < program.size()) {
      const QByteArray text = QByteArray::fromStdString(program[next]).trimmed();
      if (text.isEmpty() || text.startsWith(';')) {
        ++next;
        continue;
      }
      const QByteArray line = text + '\n';
      if (used + line.size() > config.rxBuffer) break;
      engraver.write(line);
      inFlight.push_back(static_cast<int>(line.size()));
      used += static_cast<int>(line.size());
      ++next;
    }
    settle();
  }
  engraver.advanceUntil([&] { return engraver.state() == sim::SimGrblState::idle; }, std::chrono::seconds(5));
  run.burns = engraver.burnMap();
  for (const sim::SimViolation& v : engraver.violations()) run.violations.append(v.text);
  run.finished = next == program.size() && inFlight.empty() && engraver.state() == sim::SimGrblState::idle;
  return run;
}

}  // namespace orbel::test
