#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "sim/engraver_sim.h"
#include "sim/gcode_interpreter.h"
#include "sim/gcode_words.h"
#include "sim/grbl_settings.h"

namespace orbel::test {

// What a built program does on the engraver simulator.
struct GcodeSimRun {
  std::vector<sim::BurnSegment> burns;
  QList<QByteArray> refusals;          // replies other than "ok"
  QStringList violations;              // protocol faults of the host
  std::vector<sim::SimPoint> targets;  // every motion target in program order, arcs in their pieces
  std::size_t endLine = 0;             // index of the first target after the job's own moves
  bool finished = false;               // every line answered and the machine idle again
  std::string stuckAt;                 // when not finished: the oldest line without an answer
};

inline std::vector<std::string> programLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// The lines a host streams: trimmed, without empty and comment lines (comments may hold UTF-8,
// whose bytes from 0x80 up are realtime commands to GRBL, 0x84 a safety door).
inline std::vector<std::string> streamedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& raw : lines) {
    const std::size_t first = raw.find_first_not_of(" \t\r");
    if (first == std::string::npos || raw[first] == ';') continue;
    const std::size_t last = raw.find_last_not_of(" \t\r");
    out.push_back(raw.substr(first, last - first + 1));
  }
  return out;
}

// Streams the program with GRBL's character counting (never more unanswered bytes than the
// receive buffer holds), motion in instantaneous simulated time. The targets come from a second
// interpreter reading the same lines, so the check of where the head goes sees every move,
// including travel that burns nothing. `jobEnd` marks the line from which moves belong to the
// trailer (the park move).
inline GcodeSimRun runOnEngraver(const std::string& program, const std::string& jobEnd = "; --- End ---") {
  const std::vector<std::string> all = programLines(program);
  sim::SimConfig config;
  config.timeScale = 0;
  sim::EngraverSim engraver(config);
  engraver.advance(std::chrono::milliseconds(10));
  engraver.takeOutput();

  GcodeSimRun run;
  sim::GrblSettings settings(config);
  sim::GcodeInterpreter interpreter(settings);
  for (const std::string& line : all) {
    if (line == jobEnd) run.endLine = run.targets.size();
    const sim::GcodeAction action =
        interpreter.execute(sim::cleanGcodeLine(QByteArray::fromStdString(line)).text);
    for (const sim::MotionBlock& block : action.blocks) run.targets.push_back(block.target);
  }
  if (run.endLine == 0) run.endLine = run.targets.size();

  const std::vector<std::string> lines = streamedLines(all);
  QByteArray received;
  std::deque<qsizetype> inFlight;
  qsizetype used = 0;
  std::size_t next = 0;
  for (int guard = 0; guard < 2'000'000 && (next < lines.size() || !inFlight.empty()); ++guard) {
    while (next < lines.size()) {
      const QByteArray line = QByteArray::fromStdString(lines[next]) + '\n';
      if (used + line.size() > config.rxBuffer) break;
      engraver.write(line);
      inFlight.push_back(line.size());
      used += line.size();
      ++next;
    }
    engraver.advance(std::chrono::milliseconds(1));
    received += engraver.takeOutput();
    for (qsizetype end = received.indexOf('\n'); end >= 0; end = received.indexOf('\n')) {
      const QByteArray reply = received.left(end).trimmed();
      received.remove(0, end + 1);
      if (reply.isEmpty() || reply.startsWith('<') || reply.startsWith('[')) continue;
      if (reply != "ok") run.refusals.append(reply);
      if (!inFlight.empty()) {
        used -= inFlight.front();
        inFlight.pop_front();
      }
    }
  }
  engraver.advanceUntil([&] { return engraver.state() == sim::SimGrblState::idle; }, std::chrono::seconds(5));
  run.burns = engraver.burnMap();
  for (const sim::SimViolation& v : engraver.violations()) run.violations.append(v.text);
  run.finished = next == lines.size() && inFlight.empty() && engraver.state() == sim::SimGrblState::idle;
  if (!run.finished) {
    const std::size_t oldest = next - inFlight.size();
    run.stuckAt = "line " + std::to_string(oldest) + " \"" + (oldest < lines.size() ? lines[oldest] : "") +
                  "\", state " + sim::stateName(engraver.state()).toStdString();
  }
  return run;
}

}  // namespace orbel::test
