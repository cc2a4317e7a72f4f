/*
 * Builds the console log's entries for a sent line and for a controller's reply, and filters typed
 * text down to what may be sent.
 */
#include "features/device/console_entry.h"

#include <QStringList>

#include "connection/protocol/grbl/grbl_error_text.h"

namespace orbel {

ConsoleEntry consoleSentEntry(const QString& line) {
  return {ConsoleEntry::Kind::sent, QStringLiteral("> ") + line};
}

ConsoleEntry consoleReplyEntry(const GrblCommandResult& result) {
  QStringList lines = result.responses;
  if (result.error) lines << QStringLiteral("!! ") + describeGrblError(*result.error);
  QString text = lines.join(QLatin1Char('\n'));
  // Used only when there are no response lines and no error line to show.
  if (text.isEmpty()) text = result.ok ? QStringLiteral("ok") : QStringLiteral("error");
  return {result.ok ? ConsoleEntry::Kind::ok : ConsoleEntry::Kind::failed, text};
}

QString consoleLineToSend(const QString& typed) {
  QString line;
  line.reserve(typed.size());
  for (QChar c : typed) {
    // 0x20 to 0x7E is space through tilde; tabs, other control characters and non-ASCII characters
    // are dropped, so "G0\tX1é" becomes "G0X1".
    if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) line += c;
  }
  return line.trimmed();
}

}  // namespace orbel
