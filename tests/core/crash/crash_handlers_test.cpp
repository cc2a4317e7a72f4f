#include "core/crash/crash_handlers.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

class CrashHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(dir.path());
  }
  void TearDown() override {
    uninstallCrashHandlersForTesting();
    AppLogger::instance().resetForTesting();
  }
  QStringList lines() const { return test::readLines(dir.filePath(QStringLiteral("logs/ruva.log"))); }
  qsizetype count(const QString& needle) const {
    qsizetype n = 0;
    for (const QString& line : lines()) n += line.contains(needle) ? 1 : 0;
    return n;
  }
  QTemporaryDir dir;
};

TEST_F(CrashHandlersTest, ExceptionInTimerCallbackIsLoggedOnceAndTheLoopGoesOn) {
  installCrashHandlers();
  bool later = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("timer boom"); });
  QTimer::singleShot(20, [&] { later = true; });
  ASSERT_TRUE(test::waitUntil([&] { return later; }));
  EXPECT_EQ(count(QStringLiteral("[ERROR] [崩溃] 未捕获异常 :: timer boom")), 1);
  // The stack follows the message line.
  const QStringList all = lines();
  const auto at = std::find_if(all.begin(), all.end(),
                               [](const QString& l) { return l.contains(QStringLiteral("timer boom")); });
  ASSERT_NE(at, all.end());
  ASSERT_NE(at + 1, all.end());
  EXPECT_TRUE((at + 1)->startsWith(QStringLiteral("#0 ")));
}

TEST_F(CrashHandlersTest, DetachedTaskFailureIsLogged) {
  bool ran = false;
  auto failing = [&]() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    ran = true;
    throw std::runtime_error("task boom");
  };
  runDetached(failing());
  ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("task boom")) > 0; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(count(QStringLiteral("[崩溃] 未捕获异常 :: task boom")), 1);
}

TEST_F(CrashHandlersTest, QtWarningsGoThroughUiLines) {
  installCrashHandlers();
  qWarning("layout trouble");
  const QStringList all = lines();
  EXPECT_EQ(count(QStringLiteral("[ERROR] [崩溃] UI 异常 :: layout trouble")), 1);
  EXPECT_EQ(count(QStringLiteral("[ERROR] [崩溃] UI 详情: warning [default] layout trouble")), 1);
  EXPECT_EQ(count(QStringLiteral("[崩溃] UI 附加: ")), 1);
  qDebug("chatter");  // debug output is not an error report
  EXPECT_EQ(count(QStringLiteral("chatter")), 0);
}

TEST(DescribeExceptionTest, TextOfAnyException) {
  EXPECT_EQ(describeException(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("x"));
  EXPECT_EQ(describeException(std::make_exception_ptr(42)), QStringLiteral("未知异常"));
}

}  // namespace
}  // namespace orbel
