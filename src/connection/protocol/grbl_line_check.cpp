/*
 * Decides whether one G-code line can be sent to the controller by checking for characters outside
 * printable ASCII and for lines too long for the device's receive buffer. Any problem becomes a
 * Chinese-language message. findUnsendableLine runs the check over a whole program and reports the
 * first failing line with its 1-based number.
 */
#include "connection/protocol/grbl_line_check.h"

namespace orbel {

namespace {

bool isPrintable(QChar c) {
  return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

// GRBL's comment rules: "(" to the next ")" (or the end), and ";" to the end of the line.
QString withoutComments(QStringView line) {
  QString out;
  out.reserve(line.size());
  bool inParen = false;
  for (QChar c : line) {
    if (inParen) {
      // A ";" inside parentheses does not end the line, and an unclosed "(" drops everything after
      // it; "G1 X1 (note) ; end" becomes "G1 X1" followed by two spaces.
      if (c == u')') inParen = false;
    } else if (c == u'(') {
      inParen = true;
    } else if (c == u';') {
      break;
    } else {
      out.append(c);
    }
  }
  return out;
}

// The first code point outside printable ASCII, if any.
std::optional<char32_t> firstNonPrintable(QStringView line) {
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (isPrintable(c)) continue;
    // A valid surrogate pair is reported as one code point; a lone surrogate is reported as its
    // own unit.
    if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
      return QChar::surrogateToUcs4(c, line[i + 1]);
    }
    return char32_t(c.unicode());
  }
  return std::nullopt;
}

QString codePointText(char32_t c) {
  return QStringLiteral("U+") +
         QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

}  // namespace

GrblLineCheck GrblLineCheck::of(QStringView line, int rxBuffer) {
  GrblLineCheck check;
  check.rxBuffer = rxBuffer;
  // A fully printable line is kept as is, comments included. Only otherwise are comments stripped,
  // so bad characters inside comments are allowed.
  if (!firstNonPrintable(line)) {
    check.line = line.toString();
  } else {
    check.line = withoutComments(line);
    if (const auto bad = firstNonPrintable(check.line)) {
      check.problem = GrblLineProblem::nonPrintable;
      check.offendingChar = *bad;
    }
  }
  // One byte is added for the newline. With a 128-byte buffer, a 127-character line costs 128 and
  // is too long, while 126 characters fit. When no problem was found the line is pure ASCII, so
  // its length equals its byte count.
  check.cost = static_cast<int>(check.line.size()) + 1;
  if (check.problem == GrblLineProblem::none && check.cost >= rxBuffer)
    check.problem = GrblLineProblem::tooLong;
  return check;
}

QString GrblLineCheck::errorText() const {
  switch (problem) {
    case GrblLineProblem::none:
      return {};
    case GrblLineProblem::nonPrintable:
      return QStringLiteral("命令含有不能发给控制器的字符 ") + codePointText(offendingChar) +
             QStringLiteral("（注释以外只允许可打印 ASCII 字符），未发送");
    case GrblLineProblem::tooLong:
      return QStringLiteral("命令过长：") + QString::number(line.size()) +
             QStringLiteral(" 个字符（连换行 ") + QString::number(cost) +
             QStringLiteral(" 字节），设备接收缓冲只有 ") + QString::number(rxBuffer) +
             QStringLiteral(" 字节，未发送");
  }
  return {};
}

QString GrblUnsendableLine::errorText() const {
  return QStringLiteral("第 ") + QString::number(lineNumber) + QStringLiteral(" 行：") + check.errorText();
}

std::optional<GrblUnsendableLine> findUnsendableLine(const QStringList& lines, int rxBuffer) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    GrblLineCheck check = GrblLineCheck::of(lines[i], rxBuffer);
    if (!check.sendable()) return GrblUnsendableLine{static_cast<int>(i + 1), std::move(check)};
  }
  return std::nullopt;
}

}  // namespace orbel
