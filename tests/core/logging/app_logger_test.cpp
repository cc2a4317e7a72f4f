#include "core/logging/app_logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "support/test_support.h"

namespace orbel {
namespace {

class AppLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    AppLogger::instance().resetForTesting();
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QString logFolder() const { return dir.filePath(QStringLiteral("logs")); }
  QString logPath() const { return dir.filePath(QStringLiteral("logs/ruva.log")); }
  QStringList messages() const {
    QStringList out;
    for (const QString& line : test::readLines(logPath())) out << test::logMessage(line);
    return out;
  }
  void writeFile(const QString& path, qint64 size, char fill) {
    QDir().mkpath(logFolder());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, fill));
  }

  QTemporaryDir dir;
  AppLogger& log = AppLogger::instance();
};

TEST_F(AppLoggerTest, InitCreatesFolderAndWritesBanner) {
  log.initAt(dir.path());
  EXPECT_EQ(log.logFilePath(), logPath());
  EXPECT_EQ(messages(), QStringList{QStringLiteral("════════ 日志系统启动 ════════")});
}

TEST_F(AppLoggerTest, LineFormatWithLocalTimeAndLevel) {
  log.initAt(dir.path());
  const QDateTime at(QDate(2026, 3, 4), QTime(9, 15, 2, 417));
  log.setClockForTesting([at] { return std::pair{at, 0}; });
  log.warning(QStringLiteral("[连接] 测试"));
  log.setClockForTesting([at] { return std::pair{at, 5}; });
  log.error(QStringLiteral("[固件] 失败"), QStringLiteral("boom"), QStringLiteral("#0 a\n#1 b"));
  const QStringList lines = test::readLines(logPath());
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[1], QStringLiteral("[2026-03-04T09:15:02.417] [WARN] [连接] 测试"));
  // The trace follows on its own lines; only the first line carries the prefix.
  EXPECT_EQ(lines[2], QStringLiteral("[2026-03-04T09:15:02.417005] [ERROR] [固件] 失败 :: boom"));
  EXPECT_EQ(lines[3], QStringLiteral("#0 a"));
  EXPECT_EQ(lines[4], QStringLiteral("#1 b"));
}

TEST_F(AppLoggerTest, MinimumLevelFiltersAndTakesEffectAtOnce) {
  log.initAt(dir.path());
  log.debug(QStringLiteral("hidden"));
  log.setMinLevel(LogLevel::debug);
  log.debug(QStringLiteral("shown"));
  log.setMinLevel(LogLevel::info);
  log.debug(QStringLiteral("hidden again"));
  log.info(QStringLiteral("info"));
  EXPECT_EQ(messages(), (QStringList{QStringLiteral("════════ 日志系统启动 ════════"),
                                     QStringLiteral("shown"), QStringLiteral("info")}));
  EXPECT_EQ(toString(LogLevel::warning), QStringLiteral("LogLevel.warning"));
}

TEST_F(AppLoggerTest, MessagesBeforeInitAreDropped) {
  log.info(QStringLiteral("early"));
  log.error(QStringLiteral("early error"), QStringLiteral("e"));
  log.initAt(dir.path());
  EXPECT_EQ(messages().size(), 1);
}

TEST_F(AppLoggerTest, RotatesOnlyAboveFiveMebibytes) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'765'790'102'417);
  const qint64 banner = (QLatin1Char('[') + AppLogger::formatTimestamp(at, 0) +
                         QStringLiteral("] [INFO] ════════ 日志系统启动 ════════\n"))
                            .toUtf8()
                            .size();
  constexpr qint64 kLimit = AppLogger::kRotateAboveBytes;
  struct Case {
    qint64 size;     // at start
    qint64 oldSize;  // of the old generation afterwards (10: the older one is still there)
    qint64 newSize;  // of the log file afterwards
  };
  for (const Case& c : {
           Case{kLimit + 1, kLimit + 1, banner},  // moved at start, the banner begins a new file
           Case{kLimit - banner, 10, kLimit},     // exactly at the limit with the banner: kept
           Case{kLimit, kLimit + banner, 0},      // the banner takes it past: moved after that line
       }) {
    SCOPED_TRACE(c.size);
    QFile::remove(logPath());
    QFile::remove(logPath() + QStringLiteral(".old"));
    writeFile(logPath() + QStringLiteral(".old"), 10, 'o');  // an older generation is replaced
    writeFile(logPath(), c.size, 'x');
    log.resetForTesting();
    log.setClockForTesting([at] { return std::pair<QDateTime, int>{at, 0}; });
    log.initAt(dir.path());
    EXPECT_EQ(QFileInfo(logPath() + QStringLiteral(".old")).size(), c.oldSize);
    EXPECT_EQ(QFileInfo(logPath()).size(), c.newSize);
  }
}

TEST_F(AppLoggerTest, ALongSessionRotatesWhenTheFilePassesItsLimit) {
  constexpr qint64 kLimit = 400;
  log.setRotateAboveBytesForTesting(kLimit);
  log.initAt(dir.path());
  const QString old = logPath() + QStringLiteral(".old");
  QStringList written;
  qint64 longest = 0;
  for (int i = 0; i < 60; ++i) {
    written << QStringLiteral("[测试] line %1").arg(i);
    log.info(written.last());
    longest = std::max<qint64>(
        longest, test::readLines(QFileInfo::exists(logPath()) ? logPath() : old).last().toUtf8().size() + 1);
    // Never more than the limit at rest: the line that passes it ends the file.
    EXPECT_LE(QFileInfo(logPath()).size(), kLimit) << i;
  }
  ASSERT_TRUE(QFileInfo::exists(old));
  EXPECT_GT(QFileInfo(old).size(), kLimit);
  EXPECT_LE(QFileInfo(old).size(), kLimit + longest);
  EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral(".old")));
  // The two generations hold the newest lines, whole and in order, with none missing between.
  QStringList kept;
  for (const QString& line : test::readLines(old)) kept << test::logMessage(line);
  kept << messages();
  ASSERT_GT(kept.size(), 8);
  EXPECT_EQ(kept, written.mid(written.size() - kept.size()));
}

TEST_F(AppLoggerTest, FailedRotationKeepsLoggingAndWarnsOnce) {
  writeFile(logPath(), AppLogger::kRotateAboveBytes + 1, 'x');
  // A folder where the old generation should go cannot be removed as a file.
  QDir().mkpath(logPath() + QStringLiteral(".old/locked"));
  EXPECT_NO_THROW(log.initAt(dir.path()));
  log.info(QStringLiteral("after"));
  const QStringList lines = test::readLines(logPath());
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral("[WARN] [启动] 日志轮转失败")));
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral("after")));
}

TEST_F(AppLoggerTest, UnwritableLogFileNeverRaises) {
  // A folder in place of the file refuses every write, whatever rights the tests run with.
  QDir().mkpath(logPath());
  EXPECT_NO_THROW(log.initAt(dir.path()));
  EXPECT_NO_THROW(log.info(QStringLiteral("lost")));
  EXPECT_NO_THROW(log.error(QStringLiteral("lost"), QStringLiteral("e"), QStringLiteral("t")));
  // Once writable again, the next line goes through.
  QDir(logPath()).removeRecursively();
  log.info(QStringLiteral("back"));
  EXPECT_EQ(messages(), QStringList{QStringLiteral("back")});
}

TEST_F(AppLoggerTest, OpenLogDirLogsAFailureToStart) {
  log.initAt(dir.path());
  log.setFileManagerForTesting(QStringLiteral("/nonexistent/file-manager"));
  test::runTask(log.openLogDir());
  EXPECT_TRUE(messages().last().startsWith(QStringLiteral("打开日志目录失败 :: ")));
}

TEST_F(AppLoggerTest, OpenLogDirLogsAFailingProgram) {
  log.initAt(dir.path());
  log.setFileManagerForTesting(QStringLiteral("false"));
  test::runTask(log.openLogDir());
  EXPECT_EQ(messages().last(), QStringLiteral("打开日志目录失败 :: false exit code 1"));
  log.setFileManagerForTesting(QStringLiteral("true"));
  test::runTask(log.openLogDir());
  EXPECT_EQ(messages().size(), 2);
}

}  // namespace
}  // namespace orbel
