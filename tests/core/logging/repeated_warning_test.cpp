/*
 * Checks RepeatedWarning, which logs a text once, holds back immediate repeats, and writes the
 * held-back count as a suffix when a different text arrives, when the count reaches kSummaryEvery,
 * or when the object is destroyed. Each row gets a new log, and only [WARN] lines are compared.
 */
#include "core/logging/repeated_warning.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

TEST(RepeatedWarningTest, WritesATextOnceAndItsRepeatsAsACount) {
  struct Row {
    const char* name;
    QStringList warnings;
    QStringList logged;
  };
  const QString a = QStringLiteral("[会话] a");
  const QString b = QStringLiteral("[会话] b");
  QStringList flood;
  // kSummaryEvery + 3 copies are logged as the first text, a summary of 1000, and then a final
  // summary of 2. Since 1 + 1000 + 2 must equal the total, the table holds only while
  // kSummaryEvery is 1000.
  for (int i = 0; i < RepeatedWarning::kSummaryEvery + 3; ++i) flood << a;
  const std::vector<Row> rows{
      {"one", {a}, {a}},
      {"repeats counted at the end", {a, a, a}, {a, a + QStringLiteral("（又重复 2 次）")}},
      {"another text ends the count", {a, a, b, a}, {a, a + QStringLiteral("（又重复 1 次）"), b, a}},
      {"a flood is counted in batches",
       flood,
       {a, a + QStringLiteral("（又重复 1000 次）"), a + QStringLiteral("（又重复 2 次）")}},
  };
  for (const Row& row : rows) {
    QTemporaryDir dir;
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(dir.path());
    {
      RepeatedWarning warning;
      // In the "another text" row, the last a follows b, so it starts a new count and is written
      // in full.
      for (const QString& text : row.warnings) warning.warn(text);
    }  // the count left over is written when it goes
    QStringList logged;
    for (const QString& line : test::readLines(dir.filePath(QStringLiteral("logs/ruva.log")))) {
      if (line.contains(QStringLiteral("[WARN]"))) logged << test::logMessage(line);
    }
    EXPECT_EQ(logged, row.logged) << row.name;
  }
  // Leaves the logger uninitialised, because its last folder is deleted with the final loop's dir.
  AppLogger::instance().resetForTesting();
}

}  // namespace
}  // namespace orbel
