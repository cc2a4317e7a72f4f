/*
 * Splits a G-code program into the lines a device is sent, and counts them. A raw line runs up to
 * a line feed, and sendable decides what is left to send; next and the counting paths both use it,
 * so the counts match what next yields. next moves position_, while countSome moves its own
 * countPosition_, so counting in slices never moves the send position.
 */
#include "features/device/gcode_reader.h"

namespace orbel {

namespace {

bool isTrimmed(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r';
}

// The raw line that starts at `from`, and where the next one starts.
QStringView rawLineAt(QStringView text, qsizetype from, qsizetype& nextStart) {
  qsizetype end = text.indexOf(u'\n', from);
  if (end < 0) end = text.size();
  // A last line with no line feed ends at the text's size, so nextStart lands past the end and
  // every loop stops.
  nextStart = end + 1;
  return text.mid(from, end - from);
}

}  // namespace

qsizetype GcodeReader::countLines(QStringView text, qsizetype from, qsizetype stop, GcodeTotals& totals) {
  // Only where a line starts is tested, so a line that begins before stop is read to its end.
  while (from < text.size() && from < stop) {
    qsizetype nextStart = 0;
    const QStringView line = sendable(rawLineAt(text, from, nextStart));
    from = nextStart;
    if (!line.isEmpty()) {
      ++totals.lines;
      // The extra one is the line's line feed; "G0 X1" counts 6.
      totals.chars += line.size() + 1;
    }
  }
  return from;
}

QStringView GcodeReader::sendable(QStringView rawLine) {
  qsizetype begin = 0;
  qsizetype end = rawLine.size();
  while (begin < end && isTrimmed(rawLine[begin])) ++begin;
  while (end > begin && isTrimmed(rawLine[end - 1])) --end;
  const QStringView line = rawLine.mid(begin, end - begin);
  if (line.isEmpty() || line.front() == u';') return {};
  return line;
}

std::optional<QString> GcodeReader::next() {
  const QStringView text(program_);
  while (position_ < text.size()) {
    qsizetype nextStart = 0;
    const QStringView line = sendable(rawLineAt(text, position_, nextStart));
    position_ = nextStart;
    if (!line.isEmpty()) return line.toString();
  }
  return std::nullopt;
}

bool GcodeReader::countSome(qsizetype maxChars, GcodeTotals& totals) {
  countPosition_ =
      countLines(program_, countPosition_, countPosition_ + std::max<qsizetype>(1, maxChars), totals);
  return countPosition_ >= program_.size();
}

GcodeTotals GcodeReader::count(QStringView program) {
  GcodeTotals totals;
  countLines(program, 0, program.size(), totals);
  return totals;
}

}  // namespace orbel
