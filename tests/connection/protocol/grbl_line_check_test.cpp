/*
 * Checks GrblLineCheck::of, which prepares one G-code line for sending to GRBL against a receive
 * buffer given in bytes. Comments are removed only when they carry non-ASCII text. The remaining
 * line is then judged fine, holding a non-printable character, or too long, and its cost is the
 * sent text plus one for the line terminator. findUnsendableLine runs the same check over a whole
 * program and reports the first bad line by its 1-based number.
 */
#include "connection/protocol/grbl_line_check.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(GrblLineCheckTest, CommentsGoOnlyWhenTheyCarryNonAscii) {
  struct Case {
    QString line;
    QString sent;
    GrblLineProblem problem;
  };
  // A semicolon comment runs to the end of the line, and a parenthesised one runs to its ')' or to
  // the end of the line. In "(a;b) G0 ; 注" the ';' inside the parentheses does not start a
  // comment, and both comments go, although only one carries non-ASCII. Tabs, CR, LF and Latin-1
  // characters above ASCII count as non-printable and stay in the sent text.
  const std::vector<Case> cases{
      {"G1 X10 ; plain comment", "G1 X10 ; plain comment", GrblLineProblem::none},
      {"G1 X10 (plain)", "G1 X10 (plain)", GrblLineProblem::none},
      {QStringLiteral("G1 X10 ; 上层"), "G1 X10 ", GrblLineProblem::none},
      {QStringLiteral("G1 (切割) X10 (校准) Y2"), "G1  X10  Y2", GrblLineProblem::none},
      {QStringLiteral("G1 X10 (未闭合"), "G1 X10 ", GrblLineProblem::none},
      {QStringLiteral("(a;b) G0 ; 注"), " G0 ", GrblLineProblem::none},
      {QStringLiteral("; 只有注释"), "", GrblLineProblem::none},
      {QStringLiteral("G1 X上10"), QStringLiteral("G1 X上10"), GrblLineProblem::nonPrintable},
      {QStringLiteral("G1\tX10"), QStringLiteral("G1\tX10"), GrblLineProblem::nonPrintable},
      {QStringLiteral("G1 X10\r"), QStringLiteral("G1 X10\r"), GrblLineProblem::nonPrintable},
      {QStringLiteral("G0\nG1"), QStringLiteral("G0\nG1"), GrblLineProblem::nonPrintable},
      {QStringLiteral("M3 \u00ff"), QStringLiteral("M3 \u00ff"), GrblLineProblem::nonPrintable},
      {QString(126, QLatin1Char('G')), QString(126, QLatin1Char('G')), GrblLineProblem::none},
      {QString(127, QLatin1Char('G')), QString(127, QLatin1Char('G')), GrblLineProblem::tooLong},
      // A long non-ASCII comment is gone before the length counts.
      {QStringLiteral("G0 X1 ;") + QString(200, QChar(0x4E0A)), "G0 X1 ", GrblLineProblem::none},
  };
  for (const Case& c : cases) {
    // With a 128-byte buffer, 126 characters cost 127 and pass, while 127 characters cost 128 and
    // are too long, so the cost must stay below the buffer size.
    const GrblLineCheck check = GrblLineCheck::of(c.line, 128);
    EXPECT_EQ(check.line, c.sent) << c.line.toStdString();
    EXPECT_EQ(check.problem, c.problem) << c.line.toStdString();
    // The cost is counted on the sent text even when the line has a problem.
    EXPECT_EQ(check.cost, c.sent.size() + 1) << c.line.toStdString();
    // sendable and an empty error text must always agree.
    EXPECT_EQ(check.sendable(), check.errorText().isEmpty()) << c.line.toStdString();
  }
}

// The error text names the offending character by its code point, including one outside the BMP
// that QString holds as a surrogate pair (U+1F600) and a control byte (U+0018). The length error
// gives both the character count and the byte limit.
TEST(GrblLineCheckTest, ErrorTextsNameTheCharacterAndTheLength) {
  EXPECT_TRUE(
      GrblLineCheck::of(QStringLiteral("G1 X丘"), 128).errorText().contains(QStringLiteral("U+4E18")));
  EXPECT_TRUE(GrblLineCheck::of(QStringLiteral("G1 😀"), 128).errorText().contains(QStringLiteral("U+1F600")));
  EXPECT_TRUE(
      GrblLineCheck::of(QStringLiteral("G1\x18"), 128).errorText().contains(QStringLiteral("U+0018")));
  const QString tooLong = GrblLineCheck::of(QString(200, QLatin1Char('G')), 128).errorText();
  EXPECT_TRUE(tooLong.contains(QStringLiteral("200 个字符"))) << tooLong.toStdString();
  EXPECT_TRUE(tooLong.contains(QStringLiteral("128 字节"))) << tooLong.toStdString();
}

TEST(GrblLineCheckTest, FindsTheFirstUnsendableLineByNumber) {
  const QStringList program{"G21", QStringLiteral("G1 X1 ; 好"), "G1 X2", QStringLiteral("G1 X丘3"),
                            "G1" + QString(300, 'Y')};
  const auto bad = findUnsendableLine(program, 128);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->lineNumber, 4);
  EXPECT_TRUE(bad->errorText().startsWith(QStringLiteral("第 4 行：")));
  EXPECT_FALSE(findUnsendableLine(program.first(3), 128));
  EXPECT_EQ(findUnsendableLine({"G1" + QString(300, 'Y')}, 1024), std::nullopt);
}

}  // namespace
}  // namespace orbel
