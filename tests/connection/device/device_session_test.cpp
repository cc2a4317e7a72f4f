/*
 * Tests DeviceSession on the in-process engraver simulator in virtual time. It covers
 * identification by model code, the fallback to a plain GRBL board, initialisation from each
 * starting state the simulator offers, and reuse of a cached GRBL profile. It also covers how
 * dispose and a later request end requests still waiting. Rig wires one session to a SimTransport
 * behind a LoggingTransport, a ManualDeviceTimer and a profile cache in a temporary folder. run()
 * drives a coroutine to its end, turning a thrown exception into its described text. Table rows
 * each build their own Rig and LogCapture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connection/device/device_errors.h"
#include "connection/device/device_session.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "support/test_support.h"
#include "virtual_sim_link.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;
using orbel::sim::EngraverSim;
using orbel::sim::SimConfig;

// One session on the in-process simulator, in virtual time.
struct Rig {
  // The raw SimTransport pointer is kept for test access such as mute() and received(); the
  // session itself only sees the logging wrapper.
  explicit Rig(SimConfig config) : sim(std::move(config)) {
    auto inner = std::make_shared<SimTransport>(sim);
    transport = inner.get();
    session = std::make_shared<DeviceSession>(std::make_shared<LoggingTransport>(inner), timer, &cache);
    session->start();
  }

  // Runs the task to its end in virtual time; gives the failure's text, or none on success.
  std::optional<QString> run(QCoro::Task<void> task) {
    bool finished = false;
    std::optional<QString> failure;
    // Catching std::exception ends the wrapper normally, so finished is set on failure as well as
    // on success.
    auto wrapper = [&finished, &failure](QCoro::Task<void> inner) -> QCoro::Task<void> {
      try {
        co_await std::move(inner);
      } catch (const std::exception& e) {
        failure = describeError(e);
      }
      finished = true;
    };
    // Held in a local so the coroutine stays alive while the driver runs it.
    auto running = wrapper(std::move(task));
    VirtualDriver driver(sim, *transport, *timer);
    // The driver advances virtual time until finished; a task that never ends fails here and
    // returns whatever failure was recorded.
    EXPECT_TRUE(driver.runUntil([&] { return finished; })) << "did not finish";
    return failure;
  }

  QTemporaryDir cacheDir;
  // cacheDir is declared above the cache, so it exists before the cache can ask for its path.
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  EngraverSim sim;
  std::shared_ptr<ManualDeviceTimer> timer = std::make_shared<ManualDeviceTimer>();
  SimTransport* transport = nullptr;
  std::shared_ptr<DeviceSession> session;
};

QCoro::Task<void> identifyOnly(std::shared_ptr<DeviceSession> session) {
  co_await session->identify();
}

// Identify first, then initialize: the order the connection holder uses.
QCoro::Task<void> connectLikeTheHolder(std::shared_ptr<DeviceSession> session) {
  co_await session->identify();
  co_await session->initialize();
}

TEST(DeviceSessionIdentify, ModelCodesAndSilence) {
  struct Row {
    std::optional<int> modelCode;  // none: a plain GRBL board that never answers frames
    std::optional<QString> failure;
    std::optional<QString> model;
  };
  const std::vector<Row> rows = {
      {0x30, std::nullopt, QStringLiteral("Ruva Tern")},
      {0x46, std::nullopt, QStringLiteral("Ruva HeronII+")},
      {0x50, QStringLiteral("DeviceUnknownResponseError(0x50)"), std::nullopt},
      {0x20, QStringLiteral("DeviceUnsupportedError(0x20)"), std::nullopt},
      {std::nullopt, QStringLiteral("DeviceNoResponseError"), std::nullopt},
  };
  for (const Row& row : rows) {
    // A row without a model code is traced as -1.
    SCOPED_TRACE(row.modelCode.value_or(-1));
    LogCapture log;
    SimConfig config;
    config.modelCode = row.modelCode;
    Rig rig(config);
    EXPECT_EQ(rig.run(identifyOnly(rig.session)), row.failure);
    EXPECT_EQ(rig.session->model() ? std::optional(rig.session->model()->name) : std::nullopt, row.model);
    if (!row.modelCode) {
      // Five attempts of 500 ms with 100 ms between them.
      EXPECT_EQ(rig.timer->now(), 2900ms);
      const QStringList expected = {"[识别] 第 1/5 次尝试",
                                    "[识别] 第 1 次超时",
                                    "[识别] 第 2/5 次尝试",
                                    "[识别] 第 2 次超时",
                                    "[识别] 第 3/5 次尝试",
                                    "[识别] 第 3 次超时",
                                    "[识别] 第 4/5 次尝试",
                                    "[识别] 第 4 次超时",
                                    "[识别] 第 5/5 次尝试",
                                    "[识别] 第 5 次超时",
                                    "[识别] 设备无响应（5 次重试均失败）"};
      EXPECT_EQ(log.messagesTagged({"[识别]"}), expected);
    } else if (*row.modelCode == 0x50) {
      EXPECT_EQ(log.messagesTagged({"[识别]"}),
                QStringList({"[识别] 第 1/5 次尝试", "[识别] 响应 model=0x50 → 未知"}));
    }
  }
}

// What the connection holder does with a board that never answers the maker's frames: a soft
// reset clears what they left in the line buffer, the banner names a generic GRBL board, and only
// "$I" and "$$" follow, each answered without an error.
QCoro::Task<void> identifyAsTheHolderDoes(std::shared_ptr<DeviceSession> session, bool& generic) {
  std::optional<DeviceIdentification> found;
  // Only a no-response error is swallowed, so the generic probe can run; other identify errors
  // propagate.
  try {
    found = co_await session->identify();
  } catch (const DeviceNoResponseError&) {
  }
  // The probe runs only when identify found nothing; if it finds nothing either, the no-response
  // error is raised after all.
  if (!found) found = co_await session->probeGenericGrbl();
  if (!found) throw DeviceNoResponseError();
  generic = found->model.isGenericGrbl();
  co_await session->initialize();
}

TEST(DeviceSessionIdentify, APlainGrblBoardIsTakenAsAGenericOne) {
  struct Row {
    const char* name;
    bool mist;
    int rxBuffer;
  };
  const std::vector<Row> rows = {{"stock build", false, 128}, {"with mist coolant", true, 256}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LogCapture log;
    SimConfig config;
    // No model code: the simulator never answers frames, so identify times out and the probe takes
    // over.
    config.modelCode.reset();
    config.mistCoolant = row.mist;
    config.rxBuffer = row.rxBuffer;
    config.travelX = 300;
    Rig rig(config);
    bool generic = false;
    ASSERT_EQ(rig.run(identifyAsTheHolderDoes(rig.session, generic)), std::nullopt);
    EXPECT_TRUE(generic);
    ASSERT_TRUE(rig.session->model());
    EXPECT_EQ(*rig.session->model(),
              (DeviceModel{0, QStringLiteral("Grbl 1.1h"), DeviceFamily::genericGrbl}));
    EXPECT_TRUE(rig.session->isGenericGrbl());
    EXPECT_EQ(rig.session->takesMistCoolant(), row.mist);
    EXPECT_EQ(rig.session->queue().rxBuffer(), row.rxBuffer);
    EXPECT_EQ(rig.session->travelMaxX(), 300);
    // None of the maker's features: no table, no storage, no board identity for flashing.
    EXPECT_FALSE(rig.session->appInfo().has_value());
    EXPECT_EQ(rig.session->flowUnsupportedReason(), FlowUnsupportedReason::noAppInfo);
    EXPECT_FALSE(rig.session->boardIdentity().has_value());
    // Exactly these two lines, in this order, reached the board.
    EXPECT_EQ(rig.sim.receivedLines(), (QList<QByteArray>{"$I", "$$"}));
    EXPECT_FALSE(rig.transport->received().contains("error:"));
    // The simulator records protocol violations; an empty list means the session sent nothing out
    // of order.
    EXPECT_TRUE(rig.sim.violations().empty());
    EXPECT_TRUE(log.messagesTagged({"[识别]"})
                    .contains(QStringLiteral(
                        "[识别] 通用 GRBL 控制器: Grbl 1.1h（无脱机存储、固件更新与设备信息）")));
  }
}

TEST(DeviceSessionIdentify, NoBannerAfterTheResetIsNoDevice) {
  // A board whose GRBL side stays silent (a board switched off, say): the probe gives up.
  SimConfig config;
  config.modelCode.reset();
  Rig rig(config);
  // Muted after the rig's start, so the board gives no banner after the reset.
  rig.transport->mute();
  bool generic = false;
  EXPECT_EQ(rig.run(identifyAsTheHolderDoes(rig.session, generic)), QStringLiteral("DeviceNoResponseError"));
  EXPECT_FALSE(rig.session->model().has_value());
  // Identify's 2900 ms, then one full banner wait before the probe gives up.
  EXPECT_EQ(rig.timer->now(), 2900ms + DeviceSession::kBannerTimeout);
}

TEST(DeviceSessionInitialize, BoardsInEveryStartingState) {
  struct Row {
    const char* name;
    std::function<void(SimConfig&)> setup;
    std::optional<QString> failure;
    QStringList lines;  // must appear in this order among the session's lines
    bool grblQueried;   // "$I" and "$$" reached the board
  };
  const std::vector<Row> rows = {
      {"idle board with a 256-byte buffer",
       [](SimConfig& c) { c.rxBuffer = 256; },
       std::nullopt,
       {"[初始化] 读取系统状态", "[初始化] 系统状态: app=3 开机=true error=0x0",
        "[初始化] App 固件版本: app0=v3.1.0 system=v1.2.0 grbl=v3.1.0（当前 app=3）",
        "[初始化] 硬件版本 v2.1.0 序列号=SIM00001",
        "[初始化] sFlash valid size = 15728640 bytes (15.00 MB)；block size = 4096 bytes (4 KB)",
        "[初始化] 取 GRBL 设备信息 ($I)", "[初始化] 取 GRBL 配置 ($$)", "[初始化] 完成，设备就绪",
        "[初始化] 脱机快速保存: 支持"},
       true},
      {"board switched off",
       [](SimConfig& c) { c.poweredOn = false; },
       std::nullopt,
       {"[初始化] 设备关机，发送开机命令", "[初始化] 开机后状态: 开机=true", "[初始化] 完成，设备就绪"},
       true},
      {"board in its system application",
       [](SimConfig& c) { c.startApp = 1; },
       std::nullopt,
       {"[初始化] 当前 app=1，切换到 GRBL(3)", "[初始化] 切换后 app=3", "[初始化] 完成，设备就绪"},
       true},
      {"switch that does not take",
       [](SimConfig& c) {
         c.startApp = 1;
         c.switchIgnored = true;
       },
       QStringLiteral("SwitchGrblFailedError"),
       {"[初始化] 当前 app=1，切换到 GRBL(3)", "[初始化] 切换后 app=1", "[初始化] 进入 GRBL 模式失败"},
       false},
      {"no grbl application",
       [](SimConfig& c) {
         c.startApp = 1;
         c.apps = {{1, 1, 2, 0}};
       },
       std::nullopt,
       {"[初始化] 设备固件不完整，缺少 grbl", "[初始化] 设备上没有 grbl 固件，跳过切换与 $I / $$",
        "[初始化] 没有上次的设备参数，行程按默认 150x150 mm", "[初始化] 完成，设备就绪"},
       false},
      {"old firmware without flash details",
       [](SimConfig& c) { c.extendedInfoVersion = 1; },
       std::nullopt,
       {"[初始化] 设备未上报 sFlash valid size / block size（拓展信息命令版本=1 < "
        "2，固件较旧），脱机快速保存不可用",
        "[初始化] 脱机快速保存: 不支持 (noFlashInfo)"},
       true},
      {"busy with a stored job",
       [](SimConfig& c) {
         c.busyJobBytes = 4000;
         c.timeScale = 1;  // the job takes its real time, so it is still running
       },
       std::nullopt,
       {"[初始化] 没有上次的设备参数，行程按默认 150x150 mm", "[初始化] 完成，设备就绪"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LogCapture log;
    SimConfig config;
    // Set before the row's setup, so a row can override it, as the busy-job row does with 1.
    config.timeScale = 0;
    row.setup(config);
    Rig rig(config);
    EXPECT_EQ(rig.run(connectLikeTheHolder(rig.session)), row.failure);
    const QStringList lines = log.messagesTagged({"[初始化]"});
    // Each expected line is searched from just after the previous match, so the row's lines must
    // appear as an ordered subsequence; a missing line leaves the position where it was.
    qsizetype at = 0;
    for (const QString& expected : row.lines) {
      const qsizetype found = lines.indexOf(expected, at);
      EXPECT_GE(found, 0) << expected.toStdString() << "\nin:\n" << lines.join('\n').toStdString();
      if (found >= 0) at = found + 1;
    }
    // Either line reaching the board counts as queried.
    const bool queried = rig.sim.receivedLines().contains("$I") || rig.sim.receivedLines().contains("$$");
    EXPECT_EQ(queried, row.grblQueried);
    EXPECT_TRUE(rig.sim.violations().empty()) << rig.sim.violations().front().text.toStdString();
  }
}

TEST(DeviceSessionInitialize, LearnsTheProfileAndKeepsItForABusyBoard) {
  // One folder shared by two caches stands for two runs of the program.
  QTemporaryDir shared;
  GrblProfileCache cache([&] { return shared.path(); });
  {
    SimConfig config;
    config.rxBuffer = 256;
    config.travelX = 430;
    config.travelY = 390;
    Rig rig(config);
    // The rig's session is replaced by one on the same transport that uses the shared cache.
    rig.session = std::make_shared<DeviceSession>(rig.session->sharedTransport(), rig.timer, &cache);
    rig.session->start();
    ASSERT_EQ(rig.run(connectLikeTheHolder(rig.session)), std::nullopt);
    EXPECT_EQ(rig.session->queue().rxBuffer(), 256);
    EXPECT_EQ(rig.session->travelMaxX(), 430);
    EXPECT_EQ(rig.session->travelMaxY(), 390);
    EXPECT_EQ(rig.session->grblInfo()->rxBuffer, 256);
    EXPECT_FALSE(rig.session->flowUnsupportedReason().has_value());
  }
  // Another run of the program: the file alone tells the profile to a board busy with a job.
  GrblProfileCache later([&] { return shared.path(); });
  SimConfig config;
  config.busyJobBytes = 4000;
  Rig rig(config);
  // The second rig's session likewise switches to the later cache, which only has the file to go
  // on.
  rig.session = std::make_shared<DeviceSession>(rig.session->sharedTransport(), rig.timer, &later);
  rig.session->start();
  LogCapture log;
  ASSERT_EQ(rig.run(connectLikeTheHolder(rig.session)), std::nullopt);
  // The busy board reports its stored job as playing, and travel and buffer still come from the
  // first run's file.
  ASSERT_TRUE(rig.session->busyOffline().has_value());
  EXPECT_EQ(rig.session->busyOffline()->workState, RuvaWorkState::playing);
  EXPECT_EQ(rig.session->travelMaxX(), 430);
  EXPECT_EQ(rig.session->queue().rxBuffer(), 256);
  EXPECT_TRUE(log.messages().contains(
      "[初始化] 沿用上次的设备参数：行程 430x390 mm，加速度 1000/1000/100 mm/s²，rxBuffer=256"))
      << log.messages().join('\n').toStdString();
}

TEST(DeviceSession, DisposeCompletesWaitingCommandsAsDisconnected) {
  // Two dwells the board has not answered yet.
  Rig rig(SimConfig{});
  // Queued before anything runs, so neither has an answer when dispose is driven.
  const CommandReply first = rig.session->queue().send(QStringLiteral("G4 P1"));
  const CommandReply second = rig.session->queue().send(QStringLiteral("G4 P2"));
  // dispose itself completes without error.
  EXPECT_EQ(rig.run(rig.session->dispose()), std::nullopt);
  ASSERT_TRUE(first.isDone() && second.isDone());
  EXPECT_EQ(first.result()->error, QStringLiteral("disconnected"));
  EXPECT_EQ(second.result()->error, QStringLiteral("disconnected"));
  // The transport is disconnected as part of dispose.
  EXPECT_EQ(rig.transport->state(), TransportState::disconnected);
  // Nothing is sent once the session is over.
  EXPECT_EQ(rig.session->queue().send(QStringLiteral("$I")).result()->error, QStringLiteral("disconnected"));
}

// A maker request nobody will answer any more must not wait for ever once the session is
// disposed, and it must have ended before dispose returns (its owner may drop the session then).
TEST(DeviceSession, DisposeEndsAMakerRequestStillWaiting) {
  Rig rig(SimConfig{});
  std::optional<QString> outcome;
  auto waiting = [&]() -> QCoro::Task<void> {
    try {
      co_await rig.session->requestRuva(
          buildReadSystemStatus(), std::nullopt, [](const RuvaFrame&) { return false; }, 60000ms);
      outcome = QStringLiteral("answered");
    } catch (const TransportError& e) {
      outcome = e.toString();
    }
  };
  auto disposing = [&]() -> QCoro::Task<void> {
    auto request = waiting();
    // The request was started before dispose; its outcome must be set by the time dispose returns,
    // not only after awaiting the request.
    co_await rig.session->dispose();
    EXPECT_TRUE(outcome.has_value()) << "still waiting after dispose";
    co_await std::move(request);
  };
  EXPECT_EQ(rig.run(disposing()), std::nullopt);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->contains(QStringLiteral("disconnected"))) << outcome->toStdString();
}

TEST(DeviceSession, ALaterRequestReplacesTheOneWaiting) {
  Rig rig(SimConfig{});
  std::optional<QString> firstOutcome;
  std::optional<RuvaFrame> second;
  auto first = [&]() -> QCoro::Task<void> {
    try {
      // A match nothing satisfies: only its own time-out ends it.
      co_await rig.session->requestRuva(buildReadSystemStatus(), std::nullopt,
                                        [](const RuvaFrame&) { return false; });
      firstOutcome = QStringLiteral("answered");
    } catch (const DeviceTimeoutError& e) {
      firstOutcome = e.toString();
    }
  };
  auto both = [&]() -> QCoro::Task<void> {
    auto waiting = first();
    // Both replies carry cmd 0x10; the match tells the application table apart.
    const auto isTable = [](const RuvaFrame& f) { return f.payload.size() > 1 && f.payload[1] == 0x08; };
    // The second request is sent while the first still waits; the match picks the application
    // table out of the 0x10 replies.
    second = co_await rig.session->requestRuva(buildReadAppInfo(), RuvaCmd::info, isTable, 2000ms);
    co_await std::move(waiting);
  };
  EXPECT_EQ(rig.run(both()), std::nullopt);
  EXPECT_EQ(firstOutcome, QStringLiteral("TimeoutError(500 ms)"));
  ASSERT_TRUE(second.has_value());
  // The table reports application 3 as current, as in the idle-board initialisation row.
  EXPECT_EQ(RuvaAppInfo::parse(*second).current, 3);
}

}  // namespace
}  // namespace orbel::test
