/*
 * Turns program text into the bytes handed to a controller. gcodeBytes copies the UTF-8 text and
 * makes sure it ends in a line feed. gcodeDeviceBytes first scans the whole text; only when a byte
 * outside printable ASCII turns up does it rebuild the text line by line, letting GrblLineCheck
 * strip the comments from the lines that hold such bytes.
 */
#include "design/gcode/gcode_build_result.h"

#include <QString>
#include <algorithm>
#include <climits>

#include "connection/protocol/grbl_line_check.h"
#include "design/gcode/gcode_build_error.h"

namespace orbel {

QByteArray gcodeBytes(std::string_view utf8Text) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(utf8Text.size()) + 1);
  bytes.append(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
  // Appends only when the feed is missing, so text that already ends in one gets no empty last
  // line, and empty text becomes a lone line feed.
  if (!bytes.endsWith('\n')) bytes.append('\n');
  return bytes;
}

QByteArray gcodeBytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return gcodeBytes(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QByteArray gcodeDeviceBytes(std::string_view utf8Text) {
  const auto printable = [](char c) { return (c >= 0x20 && c <= 0x7E) || c == '\n'; };
  // The common case: the whole text is printable, so it is copied as one block. Empty text also
  // takes this path, because all_of is true on an empty range.
  if (std::all_of(utf8Text.begin(), utf8Text.end(), printable)) return gcodeBytes(utf8Text);

  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(utf8Text.size()) + 1);
  int number = 0;
  std::size_t from = 0;
  while (from < utf8Text.size()) {
    std::size_t end = utf8Text.find('\n', from);
    if (end == std::string_view::npos) end = utf8Text.size();
    const std::string_view line = utf8Text.substr(from, end - from);
    // A final line feed leaves `from` equal to the size, which ends the loop, so no empty line is
    // invented after it.
    from = end + 1;
    ++number;
    if (std::all_of(line.begin(), line.end(), printable)) {
      bytes.append(line.data(), static_cast<qsizetype>(line.size()));
      bytes.append('\n');
      continue;
    }
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // INT_MAX as the buffer size keeps length problems out of this check, so only the characters
    // are judged; `check.line` is the text with its comments removed.
    const GrblLineCheck check = GrblLineCheck::of(text, INT_MAX);
    if (check.problem == GrblLineProblem::nonPrintable) throw GcodeBuildError(number, check);
    // What the comment leaves, without the blank it stood behind.
    QString kept = check.line;
    while (!kept.isEmpty() && kept.back() == u' ') kept.chop(1);
    // A line that held nothing but a comment is dropped, not sent as a blank line.
    if (kept.isEmpty()) continue;
    bytes.append(kept.toLatin1());
    bytes.append('\n');
  }
  // The rebuilt text can end without a feed only when every line was dropped; it then becomes a
  // lone line feed.
  if (!bytes.endsWith('\n')) bytes.append('\n');
  return bytes;
}

}  // namespace orbel
