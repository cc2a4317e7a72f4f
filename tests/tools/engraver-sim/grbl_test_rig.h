#pragma once

#include "sim/grbl_machine.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <ostream>

// Readable failure messages for the byte lines the simulator speaks.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QList<QByteArray>& lines, std::ostream* os) {
  *os << '{';
  for (const QByteArray& line : lines) *os << '"' << line.toStdString() << "\" ";
  *os << '}';
}

namespace orbel::sim::test {

// A GRBL machine with its output and violations collected, driven the way the simulator drives it.
struct GrblRig {
  explicit GrblRig(SimConfig config = {}, bool boot = true)
      : machine(config,
                {[this](const QByteArray& line) { out.append(line); },
                 [this](const QString& text) { violations.append(text); }, [this] { return runJob(); }}) {
    if (boot) machine.boot();
    out.clear();
  }

  // Sends the bytes and lets the machine take what it can.
  void send(const QByteArray& bytes) {
    for (const char c : bytes) machine.receiveByte(static_cast<std::uint8_t>(c));
    machine.service();
  }
  void line(const QByteArray& text) { send(text + '\n'); }

  // Lets simulated time pass.
  void run(SimDuration total) {
    SimDuration left = total;
    for (int guard = 0; guard < 10'000'000; ++guard) {
      const auto next = machine.nextEventIn();
      if (left.count() == 0 && (!next || next->count() > 0)) break;
      const SimDuration step = next ? std::min(*next, left) : left;
      left -= machine.advance(step);
      machine.service();
    }
  }
  void runSeconds(double seconds) { run(SimDuration(static_cast<long long>(seconds * 1e6))); }

  QList<QByteArray> take() {
    QList<QByteArray> lines = out;
    out.clear();
    return lines;
  }

  int runJob() { return jobResult; }

  GrblMachine machine;
  QList<QByteArray> out;
  QStringList violations;
  int jobResult = 3;
};

}  // namespace orbel::sim::test
