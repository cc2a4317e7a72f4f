/*
 * Turns a file's bytes into a payload for sending as they are. parse drops a UTF-8 byte-order
 * mark, rejects content that is only blanks and marks whether the first kilobyte looks like a
 * controller program. read loads the file, throws GcodeFileReadError when opening or reading
 * fails, and logs the byte count.
 */
#include "features/job/gcode_file_payload.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "core/logging/app_logger.h"

namespace orbel {

namespace {

constexpr qsizetype kSniffBytes = 1024;

bool isBlank(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// A G, M or T word with a number, a "$" setting, or a comment: what any program of a controller
// starts with within its first kilobyte.
bool plausibleProgram(const QByteArray& bytes) {
  QString head;
  // Only the first 1024 bytes are examined, whatever the file's size.
  const qsizetype n = std::min(bytes.size(), kSniffBytes);
  head.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Each non-ASCII byte becomes a replacement character, so multibyte text cannot form a match.
    head.append(c < 0x80 ? QChar(c) : QChar(0xFFFD));
  }
  // Case-insensitive, so "g1" matches. A "$", ";" or "(" anywhere in the head is enough on its
  // own.
  static const QRegularExpression pattern(QStringLiteral(R"([GMT]\s*-?\d|[$;(])"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(head).hasMatch();
}

}  // namespace

std::optional<GcodeFilePayload> GcodeFilePayload::parse(const QString& name, QByteArray bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Content that is empty after the mark is removed also counts as blank, since all_of holds on an
  // empty range.
  if (std::all_of(bytes.cbegin(), bytes.cend(), isBlank)) return std::nullopt;
  // A file that fails the check is still returned; the flag only records the result.
  const bool plausible = plausibleProgram(bytes);
  return GcodeFilePayload{name, std::move(bytes), plausible};
}

std::optional<GcodeFilePayload> GcodeFilePayload::read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw GcodeFileReadError(file.errorString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw GcodeFileReadError(file.errorString());
  const QString name = QFileInfo(path).fileName();
  // Counted before parsing, so the logged size includes any byte-order mark.
  const qsizetype size = bytes.size();
  std::optional<GcodeFilePayload> payload = parse(name, std::move(bytes));
  AppLogger::instance().info(QStringLiteral("[Gcode文件] 读取 ") + name + QStringLiteral(": ") +
                             QString::number(size) + QStringLiteral(" 字节") +
                             (payload ? QString() : QStringLiteral("（空文件）")));
  return payload;
}

}  // namespace orbel
