#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace orbel {

// Why a line must not go to the controller.
enum class GrblLineProblem {
  none,
  // A character outside 0x20-0x7E outside any comment. Bytes from 0x80 up are realtime commands
  // to a GRBL 1.1 controller, and control bytes (line feed, 0x18 reset) break the line protocol.
  nonPrintable,
  // The line with its line feed fills the whole receive buffer: it could never be sent.
  tooLong,
};

// The sendability of one command line: what would be sent and whether it may be.
struct GrblLineCheck {
  // The line as it would be sent. When the given line held characters outside printable ASCII,
  // its comments (";" to the end, "(...)") are removed; pure-ASCII comments stay.
  QString line;
  int cost = 1;  // characters of `line` plus the line feed
  GrblLineProblem problem = GrblLineProblem::none;
  char32_t offendingChar = 0;  // the first character outside printable ASCII, for nonPrintable
  int rxBuffer = 128;          // the buffer size checked against

  bool sendable() const { return problem == GrblLineProblem::none; }
  // The user text of the problem; empty when sendable.
  QString errorText() const;

  bool operator==(const GrblLineCheck&) const = default;

  static GrblLineCheck of(QStringView line, int rxBuffer);
};

// The first line of a program that cannot be sent, with its 1-based number.
struct GrblUnsendableLine {
  int lineNumber = 0;
  GrblLineCheck check;

  // "第 " + number + " 行：" + the check's text
  QString errorText() const;
  bool operator==(const GrblUnsendableLine&) const = default;
};

// Checks every line of a program before it is streamed or uploaded.
std::optional<GrblUnsendableLine> findUnsendableLine(const QStringList& lines, int rxBuffer);

}  // namespace orbel
