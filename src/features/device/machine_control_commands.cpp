/*
 * Builds GRBL jog lines ("$J=") from jog requests, and reads a jog line back into its distance and
 * feed. QString::number writes a period in every locale. Axis values get up to three decimals and
 * feeds are whole numbers. jogMove is a lenient scanner: it takes each letter followed by a
 * number, and a later word overrides an earlier one of the same letter.
 */
#include "features/device/machine_control_commands.h"

#include <QLocale>
#include <cmath>

namespace orbel {

// Examples: 1.5 gives "1.500", trimmed to "1.5"; 2 gives "2"; -0.0001 rounds to "-0.000", which
// trims to "-0" and becomes "0".
QString MachineControlCommands::jnum(double value) {
  QString text = QString::number(value, 'f', 3);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

namespace {

QString feedText(double feed) {
  // Rounded to the nearest whole mm/min: 1500.6 gives F1501.
  return QStringLiteral("F") + QString::number(std::llround(feed));
}

}  // namespace

// Example: jogStep(10, 0.00005, 3000) gives "$J=G91 X10 F3000", because the tiny Y is left out.
QString MachineControlCommands::jogStep(double dx, double dy, double feed) {
  QString command = QStringLiteral("$J=G91");
  if (std::fabs(dx) > 0.0001) command += QStringLiteral(" X") + jnum(dx);
  if (std::fabs(dy) > 0.0001) command += QStringLiteral(" Y") + jnum(dy);
  return command + u' ' + feedText(feed);
}

// Only the signs matter. The target is the machine-coordinate edge (G53): travelMax on the
// positive side or 0 on the negative side, and dx takes precedence over dy. Example: dx = -1 at
// feed 2000 gives "$J=G53 G90 X0 F2000".
QString MachineControlCommands::jogContinuous(double dx, double dy, double feed, double travelMaxX,
                                              double travelMaxY) {
  QString target;
  if (dx > 0) {
    target = QStringLiteral("X") + jnum(travelMaxX);
  } else if (dx < 0) {
    target = QStringLiteral("X0");
  } else if (dy > 0) {
    target = QStringLiteral("Y") + jnum(travelMaxY);
  } else {
    target = QStringLiteral("Y0");
  }
  return QStringLiteral("$J=G53 G90 ") + target + u' ' + feedText(feed);
}

bool MachineControlCommands::isJog(QStringView line) {
  return line.trimmed().startsWith(QLatin1String("$J="), Qt::CaseInsensitive);
}

std::optional<MachineControlCommands::JogMove> MachineControlCommands::jogMove(QStringView line) {
  const QStringView text = line.trimmed();
  if (!isJog(text)) return std::nullopt;
  JogMove move;
  double dx = 0;
  double dy = 0;
  double dz = 0;
  bool hasFeed = false;
  // Skips the "$J=" prefix, which isJog has already checked.
  const QStringView words = text.mid(3);
  qsizetype i = 0;
  while (i < words.size()) {
    const QChar letter = words[i].toUpper();
    ++i;
    // Spaces and stray characters are skipped one at a time.
    if (!letter.isLetter()) continue;
    qsizetype end = i;
    // A number runs over digits, points and signs. A letter with no valid number after it is
    // dropped.
    while (end < words.size() &&
           (words[end].isDigit() || words[end] == u'.' || words[end] == u'-' || words[end] == u'+')) {
      ++end;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(words.mid(i, end - i), &ok);
    i = end;
    if (!ok) continue;
    switch (letter.unicode()) {
      case u'G':
        // G53 and G90 mark an absolute target and G91 a relative one; the last G word wins.
        if (value == 90 || value == 53) move.absolute = true;
        if (value == 91) move.absolute = false;
        break;
      case u'X':
        dx = value;
        break;
      case u'Y':
        dy = value;
        break;
      case u'Z':
        dz = value;
        break;
      case u'F':
        move.feed = value;
        hasFeed = value > 0;
        break;
      default:
        break;
    }
  }
  // Example: "$J=G91 X3 Y4 F1000" gives a distance of 5 mm at 1000 mm/min. Without a positive F
  // the result is none.
  if (!hasFeed) return std::nullopt;
  if (!move.absolute) move.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  return move;
}

}  // namespace orbel
