/*
 * Turns the lines of a "$$" listing into numbered entries in an ordered map, looks entries up by
 * number, and builds the "$N=value" text that changes one setting.
 */
#include "connection/protocol/grbl/grbl_config.h"

#include "connection/protocol/grbl/grbl_number.h"

namespace orbel {

double GrblConfigEntry::numValue() const {
  // Padded text such as " 12.5 " reads as 12.5, and text like "abc" gives 0.
  return parseGrblDouble(QStringView(value).trimmed()).value_or(0.0);
}

GrblConfig GrblConfig::parse(const QStringList& lines) {
  std::map<int, GrblConfigEntry> entries;
  for (const QString& raw : lines) {
    const QStringView line = QStringView(raw).trimmed();
    if (!line.startsWith(u'$')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    // The number is the text between "$" and "=", so "$=5" or "$x=5" gives nothing and the line is
    // skipped.
    const std::optional<int> number = parseGrblInt(line.sliced(1, eq - 1));
    if (!number) continue;
    entries[*number] = GrblConfigEntry{*number, line.sliced(eq + 1).toString()};
  }
  return GrblConfig(std::move(entries));
}

std::optional<GrblConfigEntry> GrblConfig::operator[](int number) const {
  const auto it = entries_.find(number);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

QString buildSetConfigCommand(int number, const QString& value) {
  return QLatin1Char('$') + QString::number(number) + QLatin1Char('=') + value;
}

}  // namespace orbel
