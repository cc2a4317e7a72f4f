#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace orbel {

// How much of a program goes to the device: its lines, and their characters with one line feed
// each.
struct GcodeTotals {
  std::int64_t lines = 0;
  std::int64_t chars = 0;

  bool operator==(const GcodeTotals&) const = default;
};

// Reads a G-code program as the lines to send, in order: split at line feeds, spaces, tabs and
// carriage returns trimmed at both ends, empty lines and ";" comment lines skipped. Everything else,
// inline comments included, is sent as it stands.
class GcodeReader {
 public:
  explicit GcodeReader(QString program) : program_(std::move(program)) {}

  // The next line to send, or none at the end.
  std::optional<QString> next();
  // Counts the remaining lines without taking them, scanning at most `maxChars` characters of the
  // text; gives whether the end was reached. Call again to continue.
  bool countSome(qsizetype maxChars, GcodeTotals& totals);
  // Where in the text the reader is.
  qsizetype position() const { return position_; }
  bool atEnd() const { return position_ >= program_.size(); }
  const QString& program() const { return program_; }

  static GcodeTotals count(QStringView program);
  // The trimmed line, or an empty view when the line sends nothing.
  static QStringView sendable(QStringView rawLine);

 private:
  // Counts the lines that start in [from, stop); gives where the scan ended.
  static qsizetype countLines(QStringView text, qsizetype from, qsizetype stop, GcodeTotals& totals);

  QString program_;
  qsizetype position_ = 0;
  qsizetype countPosition_ = 0;
};

}  // namespace orbel
