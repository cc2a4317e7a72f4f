#pragma once

#include <QString>

#include "connection/protocol/grbl_command_result.h"

namespace orbel {

// One entry of a console's log.
struct ConsoleEntry {
  enum class Kind { sent, ok, failed };
  Kind kind = Kind::sent;
  QString text;

  bool operator==(const ConsoleEntry&) const = default;
};

// "> " + the line as typed.
ConsoleEntry consoleSentEntry(const QString& line);
// The reply: the response lines, then "!! " + the error with the meaning of a GRBL error code,
// joined by line breaks; with neither, "ok" or "error".
ConsoleEntry consoleReplyEntry(const GrblCommandResult& result);
// A console line may hold printable ASCII only: the controller takes other bytes as realtime
// commands. Everything else is dropped, and the line trimmed.
QString consoleLineToSend(const QString& typed);

}  // namespace orbel
