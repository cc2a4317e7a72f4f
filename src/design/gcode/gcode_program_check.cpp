/*
 * Checks that every line of a finished program can be sent. Each line is trimmed, and empty lines
 * and comment lines are skipped; short printable lines pass without a copy. Any other line is
 * reduced to its sendable part by GcodeReader and judged by GrblLineCheck, and the first failure
 * throws with its line number.
 */
#include "design/gcode/gcode_program_check.h"

#include <algorithm>

#include "connection/protocol/grbl_line_check.h"
#include "design/gcode/gcode_build_error.h"
#include "features/device/gcode_reader.h"

namespace orbel {

namespace {

bool isTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool isPrintable(char c) {
  return c >= 0x20 && c <= 0x7E;
}

}  // namespace

void GcodeProgramCheck::requireSendable(std::string_view program, int rxBuffer) {
  int number = 0;
  std::size_t from = 0;
  // `<=` lets text ending in a feed yield one last empty line, which is skipped, and lets empty
  // text be looked at once.
  while (from <= program.size()) {
    std::size_t end = program.find('\n', from);
    if (end == std::string_view::npos) end = program.size();
    std::string_view line = program.substr(from, end - from);
    from = end + 1;
    ++number;
    // The common case without a copy: a short line of printable ASCII, or one the sender skips.
    while (!line.empty() && isTrimmed(line.front())) line.remove_prefix(1);
    while (!line.empty() && isTrimmed(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    // The +1 counts the line feed against the buffer: with a buffer of 128, a 127-character line
    // takes the slow path.
    if (static_cast<int>(line.size()) + 1 < rxBuffer && std::all_of(line.begin(), line.end(), isPrintable))
      continue;
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const QStringView sent = GcodeReader::sendable(text);
    // A line that has nothing left once its comments are removed is not sent, so it cannot fail.
    if (sent.isEmpty()) continue;
    GrblLineCheck check = GrblLineCheck::of(sent, rxBuffer);
    if (!check.sendable()) throw GcodeBuildError(number, std::move(check));
  }
}

}  // namespace orbel
