/*
 * Tests GcodeReader's reading and counting. next() yields trimmed lines and skips blank lines and
 * lines starting with a semicolon. count(), or repeated countSome() calls with any chunk size,
 * must report the same line and character totals as reading every line.
 */
#include "features/device/gcode_reader.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace orbel {
namespace {

// Pulls lines until next() returns an empty optional.
QStringList readAll(const QString& program) {
  GcodeReader reader(program);
  QStringList lines;
  while (auto line = reader.next()) lines << *line;
  return lines;
}

TEST(GcodeReaderTest, SendsTrimmedLinesWithoutBlankOrCommentLines) {
  struct Row {
    QString program;
    QStringList lines;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"\n\n \t\r\n", {}},
      {"; header\n  ;indented comment\nG21", {"G21"}},
      {"G0 X1\r\nG1 Y2 ; inline stays\r\n", {"G0 X1", "G1 Y2 ; inline stays"}},
      {"\t M3 S10 \t\r", {"M3 S10"}},
      {"(paren comment)\nG4 P0", {"(paren comment)", "G4 P0"}},
      // A vertical tab is not trimmed: the line goes out as it stands and the device judges it.
      {"\vG0", {"\vG0"}},
  };
  for (const Row& row : rows) {
    const QStringList lines = readAll(row.program);
    EXPECT_EQ(lines, row.lines) << row.program.toStdString();
    std::int64_t chars = 0;
    // Each line counts its characters plus one, so G0 X1 counts 6.
    for (const QString& line : lines) chars += line.size() + 1;
    EXPECT_EQ(GcodeReader::count(row.program), (GcodeTotals{lines.size(), chars}))
        << row.program.toStdString();
  }
}

TEST(GcodeReaderTest, CountingInChunksGivesTheSameTotals) {
  QString program;
  for (int i = 0; i < 1000; ++i) program += QStringLiteral("G1 X%1 S%2\n; c\n\n").arg(i).arg(i % 7);
  const GcodeTotals whole = GcodeReader::count(program);
  EXPECT_EQ(whole.lines, 1000);
  for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
    GcodeReader reader(program);
    GcodeTotals totals;
    // countSome returns true once the whole program is counted. The program is 15890 characters,
    // so with chunk 1 the rounds bound requires at least 794 calls, proving the work is really
    // split.
    int rounds = 1;
    while (!reader.countSome(chunk, totals)) ++rounds;
    EXPECT_EQ(totals, whole) << chunk;
    EXPECT_GE(rounds, program.size() / chunk / 20) << chunk;
  }
}

}  // namespace
}  // namespace orbel
