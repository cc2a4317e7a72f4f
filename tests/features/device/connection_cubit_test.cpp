// The connection holder end to end: the real serial transport on the engraver-sim program's
// pseudo-terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connection/device/device_errors.h"
#include "core/logging/app_logger.h"
#include "features/device/connection_cubit.h"
#include "features/device/connection_parking_area.h"
#include "support/engraver_sim_process.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Real time, shortened: a board that never answers costs milliseconds instead of seconds.
class ScaledDeviceTimer : public DeviceTimer {
 public:
  // The divisor must be nonzero, since every delay is divided by it; with 20, a 1000 ms wait fires
  // after 50 ms.
  explicit ScaledDeviceTimer(int divisor) : divisor_(divisor) {}
  // Only the scheduling is shortened, and the callback runs unchanged on the real Qt timer.
  ListenerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override {
    return real_.after(delay / divisor_, std::move(callback));
  }
  // The clock runs fast by the same factor so it agrees with the shortened waits: 50 real ms read
  // back as 1000 ms, and deadlines measured with now() line up with those set through after().
  std::chrono::milliseconds now() const override { return real_.now() * divisor_; }

 private:
  int divisor_;
  // Does the actual scheduling; this class only rescales the times going in and coming out.
  QtDeviceTimer real_;
};

// Each test gets its own log directory and profile cache directory, and a fresh logger, so log
// lines and saved profiles from one test never reach the next.
class ConnectionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first so a logger left by an earlier test does not keep its old path;
    // logMessages later reads the file created here.
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  void TearDown() override {
    // A holder left open by the test is closed and awaited before the logger goes away.
    if (cubit) runTask(cubit->close());
    AppLogger::instance().resetForTesting();
  }

  // The port list is always empty, so no real ports are enumerated. A null timer is passed through
  // as given. The holder shares the fixture's cache and replaces any earlier one.
  ConnectionCubit& makeCubit(std::shared_ptr<DeviceTimer> timer = nullptr) {
    ConnectionCubit::Options options;
    options.listPorts = [] { return QStringList(); };
    options.timer = std::move(timer);
    options.profileCache = &cache;
    cubit = std::make_unique<ConnectionCubit>(std::move(options));
    return *cubit;
  }

  // Returns, in file order, the messages that start with any of the given tags; the break keeps a
  // line that matches two tags from being added twice.
  QStringList logMessages(const QStringList& tags) const {
    QStringList out;
    // The log file path is dereferenced, so the logger must have been initialised, which SetUp
    // ensures.
    for (const QString& line : readLines(*AppLogger::instance().logFilePath())) {
      const QString message = logMessage(line);
      for (const QString& tag : tags) {
        if (message.startsWith(tag)) {
          out << message;
          break;
        }
      }
    }
    return out;
  }

  QTemporaryDir logDir;
  QTemporaryDir cacheDir;
  // Declared after cacheDir, so the directory exists before the lambda can be called.
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  EngraverSimProcess sim;
  // Declared last, so it is destroyed before the sim process and the cache it points at.
  std::unique_ptr<ConnectionCubit> cubit;
};

TEST_F(ConnectionEndToEnd, BringsASwitchedOffBoardInItsSystemApplicationIntoGrbl) {
  // The board starts switched off and in its system application. The receive buffer of 256 and the
  // travel of 300x200 set here come back below in the session, the saved profile and the log.
  const QString path = sim.start({"--time-scale", "0", "--powered-off", "--start-app", "system",
                                  "--rx-buffer", "256", "--travel", "300x200", "--verbose"});
  ASSERT_FALSE(path.isEmpty()) << sim.standardError().toStdString();
  ConnectionCubit& holder = makeCubit();
  std::vector<ConnectionPhase> phases;
  // A phase is recorded only when it changes, so repeated updates within one phase count once.
  ListenerHandle listening = holder.listen([&](const DeviceConnectionState& s) {
    if (phases.empty() || phases.back() != s.phase) phases.push_back(s.phase);
  });

  runTask(holder.connectUsb(path), 20s);

  const DeviceConnectionState& s = holder.state();
  ASSERT_EQ(s.phase, ConnectionPhase::connected)
      << (s.error ? s.error->message.value_or("").toStdString() : "");
  // Powering on and switching applications both happen while the phase is still connecting.
  EXPECT_EQ(phases, (std::vector{ConnectionPhase::connecting, ConnectionPhase::connected}));
  EXPECT_EQ(s.model, (DeviceModel{0x30, "Ruva Tern"}));
  // Application 3 is GRBL, as the log line "切换到 GRBL(3)" shows.
  EXPECT_EQ(s.systemStatus->app, 3);
  EXPECT_TRUE(s.systemStatus->poweredOn);
  EXPECT_FALSE(s.statusText.has_value());
  EXPECT_TRUE(s.missingApps.empty());
  EXPECT_EQ(holder.session()->queue().rxBuffer(), 256);
  EXPECT_EQ(holder.session()->travelMaxX(), 300);
  EXPECT_EQ(holder.session()->travelMaxY(), 200);
  // With a session, parking follows its travel and the flag is true; the test without a session
  // below expects false.
  EXPECT_EQ(parkingAreaFor(holder, cache), (ParkingArea{300, 200, true}));

  QFile file(QDir(cacheDir.path()).filePath("last_grbl_params.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The profile fields are travel 300x200, accelerations 1000/1000/100 and the receive buffer of
  // 256, matching the logged acceleration and rxBuffer lines.
  EXPECT_EQ(GrblProfile::fromJson(file.readAll()), (GrblProfile{300, 200, 1000, 1000, 100, 256}));

  // The exact order of the messages under the three tags, from session start through
  // identification to initialisation.
  const QStringList expected = {
      "[会话] 启动 (传输: usb)",
      "[识别] 第 1/5 次尝试",
      "[识别] 响应 model=0x30 → Ruva Tern",
      "[初始化] 读取系统状态",
      "[初始化] 系统状态: app=1 开机=false error=0x0",
      "[初始化] 设备关机，发送开机命令",
      "[初始化] 开机后状态: 开机=true",
      "[初始化] App 固件版本: app0=v3.1.0 system=v1.2.0 grbl=v3.1.0（当前 app=1）",
      "[初始化] 当前 app=1，切换到 GRBL(3)",
      "[初始化] 切换后 app=3",
      "[初始化] 硬件版本 v2.1.0 序列号=SIM00001",
      "[初始化] sFlash size = 16777216 bytes (16.00 MB) mcuType=0xf103 mcuFlash=0x80000",
      "[初始化] sFlash valid size = 15728640 bytes (15.00 MB)；block size = 4096 bytes (4 KB)",
      "[初始化] 取 GRBL 设备信息 ($I)",
      "[初始化] GRBL 版本=\"1.1h.20190825:\" options=VL rxBuffer=256",
      "[初始化] 取 GRBL 配置 ($$)",
      "[初始化] 加速度 X=1000 Y=1000 Z=100 mm/s²；行程 X=300 Y=200 mm",
      "[初始化] 完成，设备就绪",
      "[初始化] 脱机快速保存: 支持",
  };
  EXPECT_EQ(logMessages({"[会话]", "[识别]", "[初始化]"}), expected);
  // The simulator reports on its standard error any protocol violation it sees from the holder.
  EXPECT_FALSE(sim.standardError().contains("violation")) << sim.standardError().toStdString();
}

TEST_F(ConnectionEndToEnd, BoardsThatCannotBeUsedOrNeedNoQuestions) {
  struct Row {
    const char* name;
    QStringList arguments;
    ConnectionPhase phase;
    // The port path is known only after the simulator starts, so the target is set inside the
    // loop.
    std::optional<DeviceError> error;  // target filled in below
    std::vector<RuvaDeviceApp> missingApps;
    // These lines must appear in this order, but other lines may come between them.
    QStringList lines;  // in this order among the log lines
    bool grblQueried;
  };
  // Each failure row expects no error, or an error whose fields are as listed; for the unsupported
  // model, 0x20 is reported as the number 32.
  const std::vector<Row> rows = {
      {"unknown model code",
       {"--model", "0x50"},
       ConnectionPhase::error,
       DeviceError{DeviceErrorKind::unknownResponse, "0x50", std::nullopt, std::nullopt},
       {},
       {"[识别] 响应 model=0x50 → 未知"},
       false},
      {"unsupported model code",
       {"--model", "0x20"},
       ConnectionPhase::error,
       DeviceError{DeviceErrorKind::unsupported, std::nullopt, 32, std::nullopt},
       {},
       {},
       false},
      {"silent board",
       {"--model", "plain"},
       ConnectionPhase::error,
       DeviceError{DeviceErrorKind::noResponse, std::nullopt, std::nullopt, std::nullopt},
       {},
       {"[识别] 第 5/5 次尝试", "[识别] 第 5 次超时", "[识别] 设备无响应（5 次重试均失败）"},
       false},
      {"switch that does not take",
       {"--start-app", "system", "--switch-ignored"},
       ConnectionPhase::error,
       DeviceError{DeviceErrorKind::switchGrblFailed, std::nullopt, std::nullopt, std::nullopt},
       {},
       {"[初始化] 切换后 app=1", "[初始化] 进入 GRBL 模式失败"},
       false},
      {"no grbl application",
       {"--start-app", "system", "--apps", "system=1.2.0"},
       ConnectionPhase::connected,
       std::nullopt,
       {RuvaDeviceApp::grbl},
       {"[初始化] 设备固件不完整，缺少 grbl", "[初始化] 设备上没有 grbl 固件，跳过切换与 $I / $$",
        "[初始化] 沿用上次的设备参数：行程 320x240 mm，加速度 500/500/50 mm/s²，rxBuffer=256"},
       false},
      {"busy with a stored job",
       {"--busy-job", "4000", "--time-scale", "1"},
       ConnectionPhase::connected,
       std::nullopt,
       {},
       {"[初始化] 沿用上次的设备参数：行程 320x240 mm，加速度 500/500/50 mm/s²，rxBuffer=256",
        "[初始化] 完成，设备就绪"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new log file, so lines logged by earlier rows cannot satisfy its checks.
    AppLogger::instance().resetForTesting();
    QTemporaryDir rowLog;
    AppLogger::instance().initAt(rowLog.path());
    // The in-memory copy and the file are both dropped, and then a known profile of 320x240 is
    // saved, which the rows that fall back to earlier parameters must report.
    cache.forgetForTesting();
    QFile::remove(QDir(cacheDir.path()).filePath("last_grbl_params.json"));
    runTask(cache.save(GrblProfile{320, 240, 500, 500, 50, 256}));
    // The row's own arguments are appended after the common ones.
    const QString path = sim.start(QStringList{"--time-scale", "0", "--verbose"} + row.arguments);
    ASSERT_FALSE(path.isEmpty()) << sim.standardError().toStdString();
    // A silent board is waited for on a shortened clock; the others answer at once.
    const bool silent = row.arguments.contains("plain");
    // Only the silent row gets the scaled clock, so waiting out its five identify attempts takes a
    // small fraction of the real time.
    ConnectionCubit& holder = makeCubit(silent ? std::make_shared<ScaledDeviceTimer>(20) : nullptr);

    runTask(holder.connectUsb(path), 20s);

    const DeviceConnectionState& s = holder.state();
    EXPECT_EQ(s.phase, row.phase);
    std::optional<DeviceError> expected = row.error;
    if (expected) expected->target = path;
    EXPECT_EQ(s.error, expected);
    EXPECT_EQ(s.missingApps, row.missingApps);
    const QStringList lines = logMessages({"[识别]", "[初始化]"});
    // This is an ordered subsequence search: each found line moves the start past itself, and a
    // missing line leaves the start where it was, so the later lines are still searched.
    qsizetype at = 0;
    for (const QString& line : row.lines) {
      const qsizetype found = lines.indexOf(line, at);
      EXPECT_GE(found, 0) << line.toStdString() << "\nin:\n" << lines.join('\n').toStdString();
      if (found >= 0) at = found + 1;
    }
    // The simulator's verbose output shows whether "$I" or "$$" ever reached it; every row expects
    // neither.
    runTask(holder.disconnect());
    const QByteArray taken = sim.standardError();
    EXPECT_EQ(taken.contains("$I") || taken.contains("$$"), row.grblQueried) << taken.toStdString();
    // The simulator and the holder are torn down so the next row starts them afresh.
    sim.kill();
    runTask(cubit->close());
    cubit.reset();
  }
}

TEST_F(ConnectionEndToEnd, LostLinkEndsWaitingCommandsAndRetryFindsTheRestartedBoard) {
  ASSERT_FALSE(sim.start({"--time-scale", "1"}).isEmpty()) << sim.standardError().toStdString();
  ConnectionCubit& holder = makeCubit();
  int disconnectedStates = 0;
  ListenerHandle listening = holder.listen([&](const DeviceConnectionState& s) {
    if (s.phase == ConnectionPhase::disconnected) ++disconnectedStates;
  });
  // Through the stable link name, as a user would pick the same port again.
  runTask(holder.connectUsb(sim.linkPath()), 20s);
  ASSERT_EQ(holder.state().phase, ConnectionPhase::connected);

  std::shared_ptr<DeviceSession> session = holder.session();
  // With the time scale at 1, two dwells are still queued when the board is killed.
  const CommandReply dwell = session->queue().send(QStringLiteral("G4 P30"));
  const CommandReply behind = session->queue().send(QStringLiteral("G4 P30"));
  sim.kill();
  // One poll of the port notices it.
  ASSERT_TRUE(waitUntil([&] { return holder.state().phase == ConnectionPhase::disconnected; }, 2s));
  EXPECT_TRUE(logMessages({"[连接]"}).contains("[连接] 检测到与设备的链路已断开"));

  // What the shell does on a lost link: dispose of the session; nothing is left waiting.
  runTask(holder.disposeSession());
  ASSERT_TRUE(waitUntil([&] { return dwell.isDone() && behind.isDone(); }, 1s));
  EXPECT_EQ(dwell.result()->error, QStringLiteral("disconnected"));
  EXPECT_EQ(behind.result()->error, QStringLiteral("disconnected"));

  ASSERT_FALSE(sim.restart().isEmpty());
  // The retry goes back to the remembered link path and builds a new session.
  runTask(holder.retryLast(), 20s);
  EXPECT_EQ(holder.state().phase, ConnectionPhase::connected);
  EXPECT_NE(holder.session(), session);
  // The loss produced exactly one disconnected state; reconnecting does not add another.
  EXPECT_EQ(disconnectedStates, 1);
}

TEST_F(ConnectionEndToEnd, MissingPortRetryAndBackToSelection) {
  ConnectionCubit& holder = makeCubit();
  const QString port = QStringLiteral("/dev/ttyNoSuchEngraver7");
  // The transport error carries the full message text and, as its target, the port that was tried.
  const DeviceError expected{
      DeviceErrorKind::transport,
      QStringLiteral("无法打开 ") + port + QStringLiteral("：找不到该串口（设备可能已断开）"), std::nullopt,
      port};
  runTask(holder.connectUsb(port));
  EXPECT_EQ(holder.state().phase, ConnectionPhase::error);
  EXPECT_EQ(holder.state().error, expected);

  std::vector<ConnectionPhase> phases;
  // Installed after the first attempt, so only the phases of the retry are recorded.
  ListenerHandle listening =
      holder.listen([&](const DeviceConnectionState& s) { phases.push_back(s.phase); });
  runTask(holder.retryLast());
  EXPECT_EQ(phases, (std::vector{ConnectionPhase::connecting, ConnectionPhase::error}));
  EXPECT_EQ(holder.state().error, expected);

  runTask(holder.backToSelection());
  EXPECT_EQ(holder.state().phase, ConnectionPhase::idle);
  // After going back to selection, the last target is gone and retrying does nothing.
  runTask(holder.retryLast());
  EXPECT_EQ(holder.state().phase, ConnectionPhase::idle);
  EXPECT_TRUE(holder.state().bleSupported);

  // Without a session parking uses the remembered travel, else the fallback.
  EXPECT_EQ(parkingAreaFor(holder, cache), (ParkingArea{150, 150, false}));
  // Accelerations of zero in the saved profile do not matter; only its travel is used.
  runTask(cache.save(GrblProfile{320, 240, 0, 0, 0, 128}));
  EXPECT_EQ(parkingAreaFor(holder, cache), (ParkingArea{320, 240, false}));

  // The revision only moves while connected.
  holder.notifyProfileRefreshed();
  EXPECT_EQ(holder.state().profileRevision, 0);
}

}  // namespace
}  // namespace orbel::test
