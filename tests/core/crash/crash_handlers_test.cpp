/*
 * Checks that installed crash handlers turn uncaught exceptions from Qt timers, failed detached
 * coroutine tasks, Qt warning output and qFatal into lines of the app log under a temporary
 * folder. SetUp points a freshly reset logger at the fixture's folder, and TearDown removes the
 * handlers and resets the logger, so nothing carries over into the next test. Each check reads
 * logs/ruva.log back from disk and matches lines by substring, so it sees everything written up to
 * that moment.
 */
#include "core/crash/crash_handlers.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

class CrashHandlersTest : public ::testing::Test {
 protected:
  // The logger is reset before initAt so that each test writes a new log in its own temporary
  // folder.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(dir.path());
  }
  // Handlers are removed before the logger is reset, so the next test starts with neither.
  void TearDown() override {
    uninstallCrashHandlersForTesting();
    AppLogger::instance().resetForTesting();
  }
  QStringList lines() const { return test::readLines(dir.filePath(QStringLiteral("logs/ruva.log"))); }
  // Counts matching lines, not occurrences: a line that holds the needle twice still adds 1.
  qsizetype count(const QString& needle) const {
    qsizetype n = 0;
    for (const QString& line : lines()) n += line.contains(needle) ? 1 : 0;
    return n;
  }
  QTemporaryDir dir;
};

// The 0 ms timer throws and the 20 ms timer sets the flag. Reaching the flag proves the event loop
// kept dispatching after the exception, and the count of 1 proves it was reported once.
TEST_F(CrashHandlersTest, ExceptionInTimerCallbackIsLoggedOnceAndTheLoopGoesOn) {
  installCrashHandlers();
  bool later = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("timer boom"); });
  QTimer::singleShot(20, [&] { later = true; });
  ASSERT_TRUE(test::waitUntil([&] { return later; }));
  EXPECT_EQ(count(QStringLiteral("[ERROR] [崩溃] 未捕获异常 :: timer boom")), 1);
  // The stack follows the message line.
  const QStringList all = lines();
  // The first line naming the exception must be followed by at least one more line, and that line
  // must be the first stack frame.
  const auto at = std::find_if(all.begin(), all.end(),
                               [](const QString& l) { return l.contains(QStringLiteral("timer boom")); });
  ASSERT_NE(at, all.end());
  ASSERT_NE(at + 1, all.end());
  EXPECT_TRUE((at + 1)->startsWith(QStringLiteral("#0 ")));
}

// installCrashHandlers is not called here, so logging a failed task does not depend on the
// installed handlers. The 1 ms sleep makes the throw happen after the coroutine resumes from the
// event loop, not during runDetached itself.
TEST_F(CrashHandlersTest, DetachedTaskFailureIsLogged) {
  bool ran = false;
  auto failing = [&]() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    ran = true;
    throw std::runtime_error("task boom");
  };
  runDetached(failing());
  // Waits on the log rather than on the flag, because the line is written only after the body has
  // thrown.
  ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("task boom")) > 0; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(count(QStringLiteral("[崩溃] 未捕获异常 :: task boom")), 1);
}

TEST_F(CrashHandlersTest, QtWarningsAreWarningLinesWithoutAStack) {
  installCrashHandlers();
  struct Row {
    std::function<void()> report;
    QString line;  // the start of the one line it gives
  };
  const std::vector<Row> rows{
      {[] { qWarning("layout trouble"); }, QStringLiteral("[WARN] [Qt] warning [default] layout trouble (")},
      {[] { qCritical("paint trouble"); }, QStringLiteral("[ERROR] [Qt] critical [default] paint trouble (")},
  };
  // Each report must add exactly one line, found by comparing the line count before and after it.
  // This is also why no stack lines may follow a warning.
  for (const Row& row : rows) {
    const qsizetype before = lines().size();
    row.report();
    const QStringList added = lines().mid(before);
    ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(added[0].contains(row.line)) << added[0].toStdString();
  }
  // Neither warning level may be written with the crash tag.
  EXPECT_EQ(count(QStringLiteral("[崩溃]")), 0);
  qDebug("chatter");  // debug output is not an error report
  EXPECT_EQ(count(QStringLiteral("chatter")), 0);
}

TEST_F(CrashHandlersTest, AQtFatalErrorIsACrashWithItsStack) {
  // The fast style forks after SetUp, so the dying child writes into this fixture's log and the
  // parent reads that file once the child is gone.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes the log of this test
  const QString log = dir.filePath(QStringLiteral("logs/ruva.log"));
  // The child installs the handlers and calls qFatal. The death is accepted only if its output
  // contains the message.
  EXPECT_DEATH(
      {
        installCrashHandlers();
        qFatal("fatal trouble");
      },
      "fatal trouble");
  const QStringList all = lines();
  const auto at = std::find_if(all.begin(), all.end(), [](const QString& l) {
    return l.contains(QStringLiteral("[ERROR] [崩溃] UI 异常 :: fatal trouble"));
  });
  ASSERT_NE(at, all.end()) << log.toStdString();
  ASSERT_NE(at + 1, all.end());
  EXPECT_TRUE((at + 1)->startsWith(QStringLiteral("#0 ")));
  // Besides the message and its stack, a separate detail line must name the fatal type and
  // category, and it must appear exactly once.
  EXPECT_EQ(count(QStringLiteral("[ERROR] [崩溃] UI 详情: fatal [default] fatal trouble")), 1);
}

// A std::exception is described by its what() text. A thrown int, which is not a std::exception,
// gets a fixed fallback text.
TEST(DescribeExceptionTest, TextOfAnyException) {
  EXPECT_EQ(describeException(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("x"));
  EXPECT_EQ(describeException(std::make_exception_ptr(42)), QStringLiteral("未知异常"));
}

}  // namespace
}  // namespace orbel
