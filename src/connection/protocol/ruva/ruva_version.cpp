/*
 * Prints and parses three-part versions, and composes channel-and-version texts, either for log
 * lines with fixed channel names or for the screen with a label the caller passes.
 */
#include "connection/protocol/ruva/ruva_version.h"

#include <QStringList>
#include <limits>

namespace orbel {

QString RuvaVersion::toString() const {
  return QStringLiteral("v%1.%2.%3").arg(major).arg(minor).arg(patch);
}

namespace {
// A non-negative decimal integer of digits only ("+1", "-0", " 1" inside are not).
std::optional<int> parseNonNegative(const QString& part) {
  // An empty part, as in "1..2" or after a trailing dot, makes the whole parse fail.
  if (part.isEmpty()) return std::nullopt;
  qint64 value = 0;
  for (QChar c : part) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // The limit is checked after each digit, so "2147483648" fails on its last digit, while
    // leading zeros are allowed and "007" gives 7.
    value = value * 10 + (c.unicode() - '0');
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(value);
}
}  // namespace

std::optional<RuvaVersion> RuvaVersion::tryParse(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString rest = text->trimmed();
  if (rest.isEmpty()) return std::nullopt;
  // Only one prefix letter is removed, so "vv1" leaves "v1" and then fails.
  if (rest.startsWith(QLatin1Char('v')) || rest.startsWith(QLatin1Char('V'))) rest.remove(0, 1);
  const QStringList parts = rest.split(QLatin1Char('.'));
  int numbers[3] = {0, 0, 0};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const std::optional<int> n = parseNonNegative(parts[i].trimmed());
    if (!n) return std::nullopt;
    if (i < 3) numbers[i] = *n;
  }
  return RuvaVersion{numbers[0], numbers[1], numbers[2]};
}

QString channelNameForLog(const QString& channel) {
  if (channel == QLatin1String("release")) return QStringLiteral("正式版");
  if (channel == QLatin1String("preview")) return QStringLiteral("预览版");
  if (channel == QLatin1String("debug")) return QStringLiteral("调试版");
  return channel;
}

QString composeChannelVersion(const QString& channel, int number, const RuvaVersion& version,
                              const QString& channelLabel) {
  if (channel == QLatin1String("release") && number == 0) return version.toString();
  // Example: preview 2 of version 1.0.0 with label L yields "v1.0.0 L 2".
  return version.toString() + QLatin1Char(' ') + channelLabel + QLatin1Char(' ') + QString::number(number);
}

QString formatChannelVersion(const QString& channel, int number, const RuvaVersion& version) {
  return composeChannelVersion(channel, number, version, channelNameForLog(channel));
}

}  // namespace orbel
