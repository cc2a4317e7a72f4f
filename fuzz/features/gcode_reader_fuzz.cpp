// Property: any G-code file text reads without crashing or hanging; every line it gives is
// non-empty, has no line feed, no space, tab or carriage return at either end and does not start
// with ";"; the lines and characters it gives equal the totals counted at once and in small
// chunks; and the jog reader takes each line without crashing, giving a positive feed if any.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "features/device/gcode_reader.h"
#include "features/device/machine_control_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  orbel::GcodeReader reader(text);
  orbel::GcodeTotals seen;
  while (const auto line = reader.next()) {
    if (line->isEmpty() || line->contains(u'\n') || line->startsWith(u';')) std::abort();
    for (const QChar end : {line->front(), line->back()}) {
      if (end == u' ' || end == u'\t' || end == u'\r') std::abort();
    }
    ++seen.lines;
    seen.chars += line->size() + 1;
    if (const auto move = orbel::MachineControlCommands::jogMove(*line); move && !(move->feed > 0))
      std::abort();
  }
  if (!reader.atEnd()) std::abort();
  if (orbel::GcodeReader::count(text) != seen) std::abort();
  orbel::GcodeReader chunked(text);
  orbel::GcodeTotals counted;
  while (!chunked.countSome(3, counted)) {
  }
  if (counted != seen) std::abort();
  return 0;
}
