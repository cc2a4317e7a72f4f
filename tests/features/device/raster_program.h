#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "sim/engraver_sim.h"

namespace orbel::test {

// A raster job of `lines` lines in all: scan lines of short powered moves in M4, back and forth,
// then the laser off and the head parked.
inline QString rasterProgram(int lines) {
  QStringList out = {"G21", "G90", "M4 S0", "G0 X10 Y10", "G1 F3000"};
  const int body = lines - static_cast<int>(out.size()) - 2;
  int row = 0;
  int column = 0;
  for (int i = 0; i < body; ++i) {
    const double x = 10 + 0.2 * (row % 2 == 0 ? column + 1 : 99 - column);
    out << QStringLiteral("G1 X%1 Y%2 S%3")
               .arg(x, 0, 'f', 1)
               .arg(10 + 0.1 * row, 0, 'f', 1)
               .arg((i * 37) % 1001);
    if (++column == 100) {
      column = 0;
      ++row;
    }
  }
  out << "M5"
      << "G0 X0 Y0";
  return out.join(u'\n') + u'\n';
}

// The burn map of the program run line by line, each sent only after the previous one was
// answered: what the job engraves when nothing about the streaming can interfere.
inline std::vector<sim::BurnSegment> unstreamedBurnMap(const QString& program, sim::SimConfig config) {
  sim::EngraverSim reference(config);
  reference.advance(std::chrono::milliseconds(10));
  reference.takeOutput();
  for (const QString& line : program.split(u'\n', Qt::SkipEmptyParts)) {
    reference.write(QByteArray(line.toLatin1() + '\n'));
    QByteArray out;
    reference.advanceUntil(
        [&] {
          out += reference.takeOutput();
          return out.contains("ok") || out.contains("error");
        },
        std::chrono::seconds(60));
  }
  reference.advanceUntil([&] { return reference.state() == sim::SimGrblState::idle; },
                         std::chrono::seconds(60));
  return reference.burnMap();
}

}  // namespace orbel::test
