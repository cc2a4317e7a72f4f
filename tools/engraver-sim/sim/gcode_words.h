#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <variant>

namespace orbel::sim {

// One word of a G-code line: a letter and its number. An "S" word of the maker's raster dialect
// may carry several values separated by ":" (one per equal part of the move); `values` then
// holds them all and `value` the first.
struct GcodeWord {
  char letter = 0;
  double value = 0;
  QList<double> values;

  bool operator==(const GcodeWord&) const = default;
};

// A line as GRBL keeps it: spaces, control characters and comments ("(...)" and ";" to the end)
// removed, letters in upper case. `overflow` is set when it would not fit GRBL's 80-byte line
// buffer.
struct CleanLine {
  QByteArray text;
  bool overflow = false;
};

CleanLine cleanGcodeLine(const QByteArray& raw);

// Splits a clean line into words; gives the words or the GRBL error code.
std::variant<QList<GcodeWord>, int> splitGcodeWords(const QByteArray& clean);

// GRBL's number reader: optional sign, digits with at most one point, at least one digit.
// Advances `pos` past the number.
std::optional<double> readGcodeNumber(const QByteArray& text, qsizetype& pos);

}  // namespace orbel::sim
