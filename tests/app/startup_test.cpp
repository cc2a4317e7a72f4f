/*
 * Checks program startup both in process and as a separately launched program. It covers the
 * ordered stage lines logged while starting, where the data folder lies, and what a second start
 * does. stageTexts extracts each stage text from the log and checks its form, and expectStageOrder
 * compares the texts with kStageOrder by prefix. The in-process test points APPDATA at a temporary
 * folder and afterwards resets crash handlers, logger and paths so later tests start clean. The
 * program tests instead set a QProcess environment with the offscreen platform.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app.h"
#include "core/crash/crash_handlers.h"
#include "core/logging/app_logger.h"
#include "core/paths/app_paths.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// Expected prefixes of the six stages in logged order; comparison is by startsWith because later
// text varies, such as the folder after the first prefix.
const QStringList kStageOrder{QStringLiteral("数据目录 "),          QStringLiteral("设备参数缓存就绪"),
                              QStringLiteral("设置就绪"),           QStringLiteral("窗口就绪"),
                              QStringLiteral("界面启动调用已返回"), QStringLiteral("首帧完成，界面就绪")};

// The "[启动]" lines of a log, checked for their form: "[启动] " + text + "（" + ms + "ms）".
QStringList stageTexts(const QStringList& lines) {
  // Captures the stage text and its millisecond count; the full-width parentheses are part of the
  // expected form.
  static const QRegularExpression form(QStringLiteral("^\\[INFO\\] \\[启动\\] (.*)（(\\d+)ms）$"));
  QStringList texts;
  for (const QString& line : lines) {
    // Drops everything before the first "] [", so the tail starts at the level tag the pattern
    // anchors on.
    const QString tail = line.mid(line.indexOf(QStringLiteral("] [")) + 2);
    if (!tail.contains(QStringLiteral("[启动]"))) continue;
    const auto match = form.match(tail);
    // A stage line of the wrong form fails here but is still added, with an empty text, so the
    // count check still sees it.
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    texts << match.captured(1);
  }
  return texts;
}

void expectStageOrder(const QStringList& stages, const QString& dataDir) {
  // Stops on a count mismatch, so the loop below never indexes past either list; the message shows
  // all stages joined by |.
  ASSERT_EQ(stages.size(), kStageOrder.size()) << stages.join(QLatin1Char('|')).toStdString();
  for (qsizetype i = 0; i < stages.size(); ++i) EXPECT_TRUE(stages[i].startsWith(kStageOrder[i])) << i;
  // The first stage must name the data folder in full, e.g. the temporary APPDATA plus RUVA/Orbel.
  EXPECT_EQ(stages[0], QStringLiteral("数据目录 ") + dataDir);
}

TEST(StartupTest, InProcessSequenceTitleAndFirstFrame) {
  QTemporaryDir appData;
  test::ScopedEnv env("APPDATA", appData.path().toUtf8());
  AppLogger::instance().resetForTesting();
  {
    Application app;
    app.start();
    // The title is checked synchronously after start() returns.
    EXPECT_EQ(app.window().windowTitle(), QStringLiteral("Ruva Orbel v7.0.1"));
    EXPECT_NE(app.window().findChild<RuvaApp*>(), nullptr);
    const QString log = appData.filePath(QStringLiteral("RUVA/Orbel/logs/ruva.log"));
    // The last stages may be logged after start() returns, so the test waits until all six are
    // present.
    ASSERT_TRUE(
        test::waitUntil([&] { return stageTexts(test::readLines(log)).size() == kStageOrder.size(); }));
    expectStageOrder(stageTexts(test::readLines(log)), appData.filePath(QStringLiteral("RUVA/Orbel")));

    // The settings holder is registered, and closing the window writes its file.
    EXPECT_EQ(&app.holders().get<SettingsCubit>(), &app.settings());
    const QString settingsFile = appData.filePath(QStringLiteral("RUVA/Orbel/settings.json"));
    // No settings file exists before the close, so one appearing later shows the close wrote it.
    EXPECT_FALSE(QFile::exists(settingsFile));
    app.settings().setThemeMode(ThemeMode::dark);
    app.window().close();
    // Hidden at once; the file follows when the flush is done.
    EXPECT_FALSE(app.window().isVisible());
    // Polled because the file is written only once the flush after the close has finished.
    const auto written = [&] {
      QFile file(settingsFile);
      return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"themeMode\": \"dark\"");
    };
    EXPECT_TRUE(test::waitUntil(written));
    // The close recorded where the window was (centred on the one offscreen display).
    QFile file(settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"maximized\": false"));
  }
  // Cleanup runs after the Application scope ends, so the next test gets fresh handlers, logger
  // and paths.
  uninstallCrashHandlersForTesting();
  AppLogger::instance().resetForTesting();
  AppPaths::resetForTesting();
}

// The real program, started the way a user starts it, until its first frame.
void runProgramUntilFirstFrame(const QProcessEnvironment& env, const QString& logPath) {
  QProcess program;
  program.setProcessEnvironment(env);
  program.setProgram(QStringLiteral(ORBEL_PROGRAM));
  program.start();
  // Ten seconds to start, then up to sixty for the first-frame line to reach the log.
  ASSERT_TRUE(program.waitForStarted(10000));
  const bool framed = test::waitUntil(
      [&] { return test::readLines(logPath).join(QLatin1Char('\n')).contains(QStringLiteral("首帧完成")); },
      std::chrono::seconds(60));
  // terminate first; kill only if the program has not ended within ten seconds, so no child
  // outlives the test.
  program.terminate();
  if (!program.waitForFinished(10000)) program.kill();
  // Asserted after the stop, so a failed wait still ends the child, and its stderr is printed.
  ASSERT_TRUE(framed) << program.readAllStandardError().toStdString();
}

TEST(StartupTest, ProgramLogsItsStagesUnderAppData) {
  QTemporaryDir appData;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("APPDATA"), appData.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString log = appData.filePath(QStringLiteral("RUVA/Orbel/logs/ruva.log"));
  runProgramUntilFirstFrame(env, log);
  const QStringList lines = test::readLines(log);
  ASSERT_FALSE(lines.isEmpty());
  // The logger's start banner must be the very first line, before any stage.
  EXPECT_TRUE(lines.first().endsWith(QStringLiteral("[INFO] ════════ 日志系统启动 ════════")));
  expectStageOrder(stageTexts(lines), appData.filePath(QStringLiteral("RUVA/Orbel")));
}

TEST(StartupTest, ProgramUsesXdgDataDirWithoutAppData) {
  QTemporaryDir xdg;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With APPDATA empty the data folder must come from XDG_DATA_HOME, e.g. <xdg>/RUVA/Orbel.
  env.insert(QStringLiteral("APPDATA"), QString());  // set but empty counts as unset
  env.insert(QStringLiteral("XDG_DATA_HOME"), xdg.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString dataDir = xdg.filePath(QStringLiteral("RUVA/Orbel"));
  runProgramUntilFirstFrame(env, dataDir + QStringLiteral("/logs/ruva.log"));
  expectStageOrder(stageTexts(test::readLines(dataDir + QStringLiteral("/logs/ruva.log"))), dataDir);
}

// A second start for the same data folder hands its file to the running program and ends; the
// running one takes it as a drop. Another data folder is another program.
TEST(StartupTest, ASecondStartHandsItsFileToTheRunningProgram) {
  QTemporaryDir appData;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("APPDATA"), appData.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString log = appData.filePath(QStringLiteral("RUVA/Orbel/logs/ruva.log"));
  const auto logText = [&log] { return test::readLines(log).join(QLatin1Char('\n')); };
  QProcess first;
  first.setProcessEnvironment(env);
  first.setProgram(QStringLiteral(ORBEL_PROGRAM));
  first.start();
  ASSERT_TRUE(first.waitForStarted(10000));
  // The first program must be fully up before the second start, otherwise there is nothing to hand
  // the file to.
  ASSERT_TRUE(test::waitUntil([&] { return logText().contains(QStringLiteral("首帧完成")); },
                              std::chrono::seconds(60)));

  QTemporaryDir files;
  const QString drawing = files.filePath(QStringLiteral("line.dxf"));
  QFile dxf(drawing);
  ASSERT_TRUE(dxf.open(QIODevice::WriteOnly));
  dxf.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n50\n21\n0\n0\nENDSEC\n0\nEOF\n");
  dxf.close();
  QProcess second;
  second.setProcessEnvironment(env);
  // The drawing is passed as the only argument, as a user opening a file would.
  second.start(QStringLiteral(ORBEL_PROGRAM), {drawing});
  ASSERT_TRUE(second.waitForStarted(10000));
  // The second process must end by itself, with exit code 0.
  const bool ended = second.waitForFinished(60000);
  EXPECT_TRUE(ended);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  // Both programs share one data folder and log, so the import line shows the drawing was taken
  // in.
  EXPECT_TRUE(test::waitUntil(
      [&] { return logText().contains(QStringLiteral("[DXF] 已按颜色分组添加为独立矢量元素")); },
      std::chrono::seconds(60)));
  // Exactly one first-frame line means the second start never showed a window of its own.
  EXPECT_EQ(logText().count(QStringLiteral("首帧完成")), 1) << "the second start opened no window";
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  if (!first.waitForFinished(10000)) first.kill();
  // Only the second process needs a kill here, and only if it did not end in time.
  if (!ended) second.kill();
}

}  // namespace
}  // namespace orbel
