// Offline jobs through the runtime holder, end to end: the real serial transport and device
// session against the simulated board served on a pseudo-terminal that survives hang-ups.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "connection/device/device_session.h"
#include "connection/device/flow_plan_session.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/usb_serial_transport.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "features/device/grbl_runtime_cubit.h"
#include "sim/grbl_machine.h"
#include "sim_pty_host.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// A one-shot timer the test fires by hand.
class ManualTimer : public OneShotTimer {
 public:
  // State kept apart from the timer, so the test still holds it after the timer itself is handed
  // to the code under test. start records the delay and callback, and stop clears active.
  struct Shared {
    std::function<void()> callback;
    std::chrono::milliseconds delay{0};
    bool active = false;
  };
  explicit ManualTimer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Starting again replaces the pending callback and delay, as restarting a one-shot timer does.
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
    shared_->delay = delay;
    shared_->callback = std::move(onTimeout);
    shared_->active = true;
  }
  void stop() override { shared_->active = false; }
  bool isActive() const override { return shared_->active; }

 private:
  std::shared_ptr<Shared> shared_;
};

// Runs the pending callback as if its delay had passed; does nothing on a stopped or never-started
// timer. active is cleared before the call, so a callback that restarts the timer leaves it
// active.
void fire(ManualTimer::Shared& timer) {
  if (!timer.active) return;
  timer.active = false;
  timer.callback();
}

// Short moves with the laser on, so a job keeps the board busy for a while at a small time scale.
QByteArray gcodeJob(qsizetype size) {
  QByteArray job = "G21\nG90\nM4 S0\n";
  // Lines are appended until the size is reached: X and Y stay within 0..299 and S cycles through
  // 0..999.
  for (int i = 0; job.size() < size; ++i) {
    job += QStringLiteral("G1 X%1 Y%2 S%3 F6000\n").arg(i % 300).arg((i * 7) % 300).arg(i % 1000).toLatin1();
  }
  // Cutting to size - 4 and appending the 4 bytes "\nM5\n" makes the job exactly size bytes and
  // always ends it with the laser off. The cut may split a line; the leading newline ends the
  // partial one.
  job.truncate(size - 4);
  job += "\nM5\n";
  return job;
}

// The board, the holder and what the application shell does around them: connect, attach, and
// as the holder's reconnect action, a fresh link to the same board.
struct OfflineRig {
  // dir is declared before cache and runtime, so the cache's directory callback and the holder can
  // be built here. The body points the logger at logDir, installs the holder's reconnect and
  // profile-refresh actions, then connects, so a constructed rig is attached.
  explicit OfflineRig(sim::SimConfig config, OfflineJobTiming offline = {})
      : board(std::move(config)), cache([this] { return dir.path(); }), runtime(timing(std::move(offline))) {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    runtime.setConnectionActions(
        [this] {
          ++retries;
          runDetached(reconnect());
        },
        [this] { ++profileRefreshes; });
    runTask(connect(), 30s);
  }
  // The holder is closed before any session is disposed, and every session ever connected is
  // disposed, not only the newest.
  ~OfflineRig() {
    runtime.close();
    for (const auto& s : sessions) runTask(s->dispose());
    // Completions of the last requests are delivered through the event loop.
    pumpEvents(50ms);
    AppLogger::instance().resetForTesting();
  }

  // Only the offline part of the holder's timing comes from the test; the rest keeps its defaults.
  static GrblRuntimeCubit::Timing timing(OfflineJobTiming offline) {
    GrblRuntimeCubit::Timing t;
    t.offline = std::move(offline);
    return t;
  }

  // As the shell does: a failed reconnection detaches the holder.
  QCoro::Task<void> reconnect() {
    // A failed connection is swallowed and detaches the holder, so the detached task always ends
    // normally.
    bool failed = false;
    try {
      co_await connect();
    } catch (const std::exception&) {
      failed = true;
    }
    if (failed) runtime.detach();
  }

  QCoro::Task<void> connect() {
    // Every connection opens the board's terminal again and uses the path it returns.
    const QString path = board.open();
    auto usb = std::make_shared<UsbSerialTransport>();
    co_await usb->connect(path);
    auto session = std::make_shared<DeviceSession>(std::make_shared<LoggingTransport>(usb), nullptr, &cache);
    // Kept for teardown; session() always means the newest one.
    sessions.push_back(session);
    session->start();
    co_await session->identify();
    co_await session->initialize();
    // A one-shot hook, taken and cleared before it runs, so it fires on the next connect only,
    // before the holder sees the session.
    if (beforeAttach) std::exchange(beforeAttach, nullptr)();
    // Attaching last means the holder only ever gets an identified and initialized session.
    runtime.attach(session.get());
  }

  DeviceSession& session() { return *sessions.back(); }
  const GrblRuntimeState& state() const { return runtime.state(); }

  // The generator is seeded with 7, so the chosen start address is the same on every run. A plan
  // that is not ready records a failure, and std::get then throws std::bad_variant_access.
  FlowPlanReady plan(qsizetype length) {
    std::mt19937_64 random(7);
    const FlowPlan plan = planFlowWrite(session(), length, [&](std::int64_t low, std::int64_t high) {
      return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    });
    EXPECT_TRUE(std::holds_alternative<FlowPlanReady>(plan));
    return std::get<FlowPlanReady>(plan);
  }

  // Reads the whole log file on each call and keeps, in file order, the message parts that contain
  // tag.
  QStringList log(const QString& tag) const {
    QStringList out;
    for (const QString& line : readLines(logDir.filePath(QStringLiteral("logs/ruva.log")))) {
      const QString message = logMessage(line);
      if (message.contains(tag)) out << message;
    }
    return out;
  }
  template <typename F>
  auto sim(F&& f) {
    return board.withSim(std::forward<F>(f));
  }
  // Counts exact matches among the lines the board received; a single $REC/Run gives 1.
  int received(const QByteArray& line) {
    return sim([&](sim::EngraverSim& s) { return static_cast<int>(s.receivedLines().count(line)); });
  }
  // True when the simulator recorded no violations.
  bool clean() {
    return sim([](sim::EngraverSim& s) { return s.violations().empty(); });
  }

  // Members are destroyed in reverse order, so runtime goes before the sessions, the cache, the
  // board and the log directory.
  QTemporaryDir logDir;
  sim::SimPtyHost board;
  QTemporaryDir dir;
  GrblProfileCache cache;
  std::vector<std::shared_ptr<DeviceSession>> sessions;
  GrblRuntimeCubit runtime;
  // Times the holder invoked its reconnect action.
  int retries = 0;
  // Times the holder asked for the device profile to be read again.
  int profileRefreshes = 0;
  // Runs once, just before the next attach.
  std::function<void()> beforeAttach;
};

// A default board config with only its time scale changed.
sim::SimConfig board(double timeScale) {
  sim::SimConfig config;
  config.timeScale = timeScale;
  return config;
}

TEST(OfflineJobPtyTest, ATwoMegabyteJobIsStoredRunWithRecRunAndFinishes) {
  // Slow enough that the job plays across several progress reads even on a loaded machine: a job
  // that ends between two reads is never seen playing, and is rightly not taken as started.
  OfflineRig rig(board(1e-4));
  // 2 MiB, i.e. 2097152 bytes, the count the start log line must show.
  const QByteArray job = gcodeJob(2 * 1024 * 1024);
  const FlowPlanReady plan = rig.plan(job.size());
  std::vector<OfflineJobPhase> phases;
  // A phase is recorded only when it differs from the last one, so repeated updates within one
  // phase collapse into a single entry.
  const ListenerHandle handle = rig.runtime.listen([&](const GrblRuntimeState& s) {
    if (phases.empty() || phases.back() != s.offlinePhase) phases.push_back(s.offlinePhase);
  });

  // Returns once the job is uploaded and started; the wait for the board to finish playing it
  // follows below.
  runTask(rig.runtime.startOfflineJob(job, plan, std::nullopt, true, false, false), 180s);
  ASSERT_EQ(rig.state().offlinePhase, OfflineJobPhase::working)
      << rig.state().offlineError.value_or("").toStdString();
  // The board's storage at the planned address holds the job byte for byte.
  EXPECT_EQ(rig.sim([&](sim::EngraverSim& s) { return s.storage(plan.startAddress, job.size()); }), job);
  EXPECT_EQ(rig.state().offlineAcked, job.size());
  EXPECT_EQ(rig.state().offlineStartAddr, plan.startAddress);
  EXPECT_EQ(rig.received("$REC/Run"), 1);

  ASSERT_TRUE(waitUntil([&] { return rig.state().offlinePhase == OfflineJobPhase::done; }, 120s));
  EXPECT_EQ(rig.state().offlineWorkTotal, job.size());
  EXPECT_EQ(rig.state().offlineWorkDone, job.size());
  EXPECT_EQ(rig.state().offlineWorkState, RuvaWorkState::finished);
  EXPECT_DOUBLE_EQ(rig.state().offlineWorkProgress(), 1.0);
  // A leading none is dropped, since the listener may first be called with the idle state.
  if (!phases.empty() && phases.front() == OfflineJobPhase::none) phases.erase(phases.begin());
  EXPECT_EQ(phases, (std::vector<OfflineJobPhase>{OfflineJobPhase::uploading, OfflineJobPhase::starting,
                                                  OfflineJobPhase::working, OfflineJobPhase::done}));
  const QStringList lines = rig.log(QStringLiteral("[脱机作业]"));
  ASSERT_FALSE(lines.isEmpty());
  // The block number is the start address divided by the plan's block size.
  EXPECT_EQ(lines.front(), QStringLiteral("[脱机作业] 开始：2097152 字节 -> block %1 (addr=%2)，二次校验=关")
                               .arg(plan.startAddress / plan.blockSize)
                               .arg(plan.startAddress));
  EXPECT_TRUE(lines.contains(QStringLiteral("[脱机作业] 发送 $REC/Run 启动脱机工作")));
  EXPECT_EQ(lines.back(), QStringLiteral("[脱机作业] 完成"));
  // One completed transfer: the upload was not repeated.
  EXPECT_EQ(rig.log(QStringLiteral("[脱机写入] 传输完成 ")).size(), 1);
  EXPECT_TRUE(rig.clean());
}

TEST(OfflineJobPtyTest, PauseResumeAndStopTheDevicesOwnJob) {
  OfflineRig rig(board(0.05));
  const QByteArray job = gcodeJob(100'000);
  runTask(rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, true, false), 60s);
  ASSERT_EQ(rig.state().offlinePhase, OfflineJobPhase::working);
  // Pausing waits for progress, so the hold is taken on a job that is actually playing.
  ASSERT_TRUE(waitUntil([&] { return rig.state().offlineWorkDone > 0; }, 10s));

  rig.runtime.pauseOfflineWork();
  EXPECT_TRUE(rig.state().offlinePaused);
  ASSERT_TRUE(waitUntil([&] { return rig.state().offlineWorkState == RuvaWorkState::hold; }, 5s));
  pumpEvents(400ms);  // the machine brakes to a stand
  // The count taken after braking must not move during the 900 ms hold.
  const std::int64_t heldAt = rig.state().offlineWorkDone;
  pumpEvents(900ms);
  EXPECT_EQ(rig.state().offlineWorkDone, heldAt);

  rig.runtime.resumeOfflineWork();
  EXPECT_FALSE(rig.state().offlinePaused);
  ASSERT_TRUE(waitUntil([&] { return rig.state().offlineWorkDone > heldAt; }, 10s));
  EXPECT_EQ(rig.state().offlineWorkState, RuvaWorkState::playing);

  // true means the stop went out; the phase clears at once rather than after the board answers.
  EXPECT_TRUE(rig.runtime.stopOfflineWork());
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::none);
  EXPECT_FALSE(rig.state().jobRunning());
  // The board's runner halts and its laser power drops to zero.
  ASSERT_TRUE(waitUntil(
      [&] {
        return rig.sim([](sim::EngraverSim& s) {
          return !s.grbl().runner().active() && s.grbl().executor().currentPower() == 0;
        });
      },
      5s));
  const std::int64_t stoppedAt = rig.state().offlineWorkDone;
  pumpEvents(700ms);  // no progress poll after the stop
  EXPECT_EQ(rig.state().offlineWorkDone, stoppedAt);
  const QStringList lines = rig.log(QStringLiteral("[脱机作业] "));
  // The last three offline-job log lines are pause, resume and stop, in that order.
  EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList{"[脱机作业] 暂停 (!)", "[脱机作业] 恢复 (~)", "[脱机作业] 中止（软复位 0x18）"}));
  EXPECT_TRUE(rig.clean());
}

TEST(OfflineJobPtyTest, AJobFoundRunningAtConnectIsAdoptedAndAStopThatCannotBeSentKeepsIt) {
  sim::SimConfig config;
  // The simulated board is already playing a 5000-byte job when the host connects.
  config.busyJobBytes = 5000;
  OfflineRig rig(config);
  ASSERT_TRUE(rig.session().busyOffline());
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::working);
  EXPECT_TRUE(rig.state().offlineAdopted);
  EXPECT_EQ(rig.state().offlineWorkTotal, 5000);
  // Nothing was uploaded by this host, so offlineTotal is 0 while offlineWorkTotal comes from the
  // board's progress.
  EXPECT_EQ(rig.state().offlineTotal, 0);
  EXPECT_TRUE(rig.state().jobRunning());
  EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] 接管")),
            (QStringList{QStringLiteral("[脱机作业] 接管设备上正在进行的工作：%1/5000 字节 (playing)")
                             .arg(rig.session().busyOffline()->workDone)}));
  // The device runs its own job: GRBL commands are refused at once, and so is another job.
  EXPECT_EQ(runTask(rig.runtime.sendConsole(QStringLiteral("$$"))), GrblRuntimeCubit::busyOfflineResult());
  const GrblRuntimeState before = rig.state();
  // A hand-built plan is enough: the start is refused and the state stays exactly as before.
  runTask(
      rig.runtime.startOfflineJob(gcodeJob(1000), FlowPlanReady{0, 4096}, std::nullopt, true, false, false));
  EXPECT_EQ(rig.state(), before);
  EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] 已有作业在进行中")).size(), 1);
  ASSERT_TRUE(waitUntil([&] { return rig.state().offlineWorkDone > 0; }, 15s));

  rig.runtime.pauseOfflineWork();
  ASSERT_TRUE(waitUntil([&] { return rig.state().offlineWorkState == RuvaWorkState::hold; }, 5s));

  // A stop that never reaches the board is not shown as done.
  rig.board.hangUp();
  // Waits until the session's transport sees the hang-up, so the stop below meets a link that is
  // down.
  ASSERT_TRUE(waitUntil([&] { return rig.session().transport().state() != TransportState::connected; }, 5s));
  // The stop cannot be sent: it returns false, the job stays working and a warning is set.
  EXPECT_FALSE(rig.runtime.stopOfflineWork());
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::working);
  EXPECT_EQ(rig.state().warning, RuntimeWarning::stopNotSent);
  EXPECT_TRUE(rig.log(QStringLiteral("[脱机作业] 中止")).isEmpty());

  // On a fresh link the board still runs it: adopted again, held; this time the stop goes out and
  // the settings skipped at connect are read.
  runTask(rig.connect(), 30s);
  EXPECT_TRUE(rig.state().offlineAdopted);
  EXPECT_TRUE(rig.state().offlinePaused);
  EXPECT_TRUE(rig.runtime.stopOfflineWork());
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::none);
  EXPECT_FALSE(rig.state().offlineAdopted);
  // The skipped settings are read through the profile-refresh action exactly once.
  ASSERT_TRUE(waitUntil([&] { return rig.profileRefreshes == 1; }, 10s));
  EXPECT_FALSE(rig.session().busyOffline());
  EXPECT_FALSE(rig.sim([](sim::EngraverSim& s) { return s.grbl().runner().active(); }));
}

TEST(OfflineJobPtyTest, ARunTheDeviceNeverConfirmsEndsFailedAtTheConfirmationLimit) {
  sim::SimConfig config;
  // The board answers ok to $REC/Run but never starts playing the job.
  config.recRunIgnored = true;
  auto confirm = std::make_shared<ManualTimer::Shared>();
  OfflineJobTiming timing;
  // The holder builds its confirmation timer through this factory; the shared block lets the test
  // see the delay and fire it.
  timing.makeConfirmTimer = [confirm] { return std::make_unique<ManualTimer>(confirm); };
  OfflineRig rig(config, timing);
  const QByteArray job = gcodeJob(20'000);
  bool finished = false;
  // Run detached with a completion flag, since the start does not return until the confirmation
  // limit is reached.
  const auto run = [&]() -> QCoro::Task<void> {
    co_await rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, false, false);
    finished = true;
  };
  runDetached(run());
  // The timer is armed only after $REC/Run was sent. Its 10 s delay never passes by itself here,
  // so the test fires it by hand.
  ASSERT_TRUE(waitUntil([&] { return confirm->active; }, 30s));
  EXPECT_EQ(confirm->delay, 10s);
  EXPECT_EQ(rig.received("$REC/Run"), 1);
  // The board answered ok, but its progress never shows this job playing.
  pumpEvents(1200ms);
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::starting);
  EXPECT_EQ(rig.state().offlineWorkState, RuvaWorkState::idle);
  EXPECT_FALSE(finished);

  // Firing the timer reaches the confirmation limit: the job fails and the waiting start
  // completes.
  fire(*confirm);
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::failed);
  ASSERT_TRUE(rig.state().offlineError);
  EXPECT_TRUE(rig.state().offlineError->contains(QStringLiteral("$REC/Run")));
  EXPECT_FALSE(rig.state().jobRunning());
  ASSERT_TRUE(waitUntil([&] { return finished; }, 5s));
  EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] 失败: ")),
            (QStringList{QStringLiteral("[脱机作业] 失败: ") + *rig.state().offlineError}));
  // Dismissing clears the failed phase and its error.
  rig.runtime.dismissOfflineJob();
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::none);
  EXPECT_FALSE(rig.state().offlineError);
}

TEST(OfflineJobPtyTest, ALostLinkDuringASaveOnlyUploadReconnectsOnceAndTheJobIsStoredNotStarted) {
  OfflineRig rig(board(0));
  const QByteArray job = gcodeJob(300'000);
  const FlowPlanReady plan = rig.plan(job.size());
  // The board hangs up once it has received 120000 bytes from the host, partway through the
  // 300000-byte job.
  rig.board.hangUpAfterHostBytes(120'000);
  runTask(rig.runtime.startOfflineJob(job, plan, std::nullopt, false, false, true), 120s);
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::saved)
      << rig.state().offlineError.value_or("").toStdString();
  // One lost link, one call of the reconnect action, one reconnection counted in the state.
  EXPECT_EQ(rig.retries, 1);
  EXPECT_EQ(rig.state().offlineReconnects, 1);
  EXPECT_EQ(rig.state().offlineNotice, QStringLiteral("连接已恢复，继续保存"));
  EXPECT_TRUE(rig.state().attached);
  EXPECT_EQ(rig.sim([&](sim::EngraverSim& s) { return s.storage(plan.startAddress, job.size()); }), job);
  // Nothing started the job: the upload only saved it.
  EXPECT_EQ(rig.received("$REC/Run"), 0);
  EXPECT_FALSE(rig.state().offlineWorkWhileWriting);  // save only: never early
  const QStringList lines = rig.log(QStringLiteral("[脱机作业]"));
  EXPECT_TRUE(lines.contains(QStringLiteral("[脱机作业] 链路断开，发起第 1/1 次重连")));
  EXPECT_TRUE(lines.contains(QStringLiteral("[脱机作业] 已重连，尝试续传")));
  EXPECT_EQ(lines.back(), QStringLiteral("[脱机作业] 已保存到设备，等待客户在设备上启动"));
}

TEST(OfflineJobPtyTest, WorkWhileWritingStartsDuringTheUploadOnlyForJobsOfAtLeast64KiB) {
  {
    // 40000 bytes is below the 65536 threshold shown in the log, 200000 is above it; each case has
    // its own rig.
    OfflineRig rig(board(0.01));
    const QByteArray job = gcodeJob(40'000);
    runTask(rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, false, true), 60s);
    EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::working);
    EXPECT_FALSE(rig.state().offlineWorkWhileWriting);
    EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] 作业只有")),
              (QStringList{"[脱机作业] 作业只有 40000 字节，不启用边传输边工作（阈值 65536）"}));
    EXPECT_TRUE(rig.log(QStringLiteral("边传输边工作=开")).isEmpty());
  }
  {
    OfflineRig rig(board(0.01));
    const QByteArray job = gcodeJob(200'000);
    runTask(rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, false, true), 60s);
    EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::working);
    EXPECT_TRUE(rig.state().offlineWorkWhileWriting);
    EXPECT_TRUE(rig.state().offlineWorkStarted);
    EXPECT_EQ(rig.received("$REC/Run"), 1);
    // The board was already running the job when the last bytes arrived.
    EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] 数据已全部送达，设备继续执行")).size(), 1);
    EXPECT_TRUE(
        rig.log(QStringLiteral("[脱机作业] 开始：")).front().endsWith(QStringLiteral("，边传输边工作=开")));
    EXPECT_TRUE(rig.runtime.stopOfflineWork());
    EXPECT_TRUE(rig.clean());
  }
}

TEST(OfflineJobPtyTest, ASecondLostLinkInTheSameUploadFails) {
  OfflineRig rig(board(0));
  const QByteArray job = gcodeJob(300'000);
  // The first link hangs up after 80000 bytes; the hook arms the reconnected link to hang up after
  // 60000 more, before the holder attaches it.
  rig.board.hangUpAfterHostBytes(80'000);
  rig.beforeAttach = [&] { rig.board.hangUpAfterHostBytes(60'000); };
  runTask(rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, false, false), 120s);
  // Only one reconnection is tried: the second lost link fails the job instead of retrying.
  EXPECT_EQ(rig.retries, 1);
  EXPECT_EQ(rig.board.hangUps(), 2);
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::failed);
  EXPECT_EQ(rig.state().offlineError, QStringLiteral("连接已断开，重连失败。请检查连接后重新开始。"));
  EXPECT_EQ(rig.state().offlineReconnects, 1);
  EXPECT_FALSE(rig.state().jobRunning());
  EXPECT_EQ(rig.received("$REC/Run"), 0);
}

TEST(OfflineJobPtyTest, ARefusedRunCommandFailsTheJobWithTheDevicesAnswer) {
  sim::SimConfig config;
  // The board refuses $REC/Run with error 9.
  config.recRunError = 9;
  OfflineRig rig(config);
  const QByteArray job = gcodeJob(10'000);
  runTask(rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, false, false), 60s);
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::failed);
  // The refusal reaches the message behind the same prefix a FlowTimeoutException gets from
  // offlineJobFailureText.
  EXPECT_EQ(rig.state().offlineError, QStringLiteral("设备响应超时：$REC/Run 被拒: error:9"));
  EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] 失败: ")),
            (QStringList{"[脱机作业] 失败: 设备响应超时：$REC/Run 被拒: error:9"}));
  // The job stays stored; a new one may start.
  rig.runtime.dismissOfflineJob();
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::none);
}

TEST(OfflineJobPtyTest, CancellingAnUploadAbortsTheDevicesSessionQuietly) {
  sim::SimConfig config;
  config.baud = 115200;  // slow enough to cancel in the middle
  OfflineRig rig(config);
  const QByteArray job = gcodeJob(200'000);
  bool finished = false;
  const auto run = [&]() -> QCoro::Task<void> {
    co_await rig.runtime.startOfflineJob(job, rig.plan(job.size()), std::nullopt, true, false, false);
    finished = true;
  };
  runDetached(run());
  // Cancels only once more than 20000 bytes are acknowledged, so the upload is well under way.
  ASSERT_TRUE(waitUntil([&] { return rig.state().offlineAcked > 20'000; }, 30s));
  rig.runtime.cancelOfflineUpload();
  ASSERT_TRUE(waitUntil([&] { return finished; }, 20s));
  EXPECT_EQ(rig.state().offlinePhase, OfflineJobPhase::none);
  EXPECT_FALSE(rig.state().offlineError);
  // mid(1) skips the start line: cancelling logs exactly two lines and no failure.
  EXPECT_EQ(rig.log(QStringLiteral("[脱机作业] ")).mid(1),
            (QStringList{"[脱机作业] 取消上传", "[脱机作业] 用户取消"}));
  // The device's flow session is back to idle, so the cancel aborted it on the board as well.
  EXPECT_EQ(rig.sim([](sim::EngraverSim& s) { return s.flowStatus().state; }), sim::flow::State::idle);
  EXPECT_EQ(rig.received("$REC/Run"), 0);
  // Status polling is back.
  ASSERT_TRUE(waitUntil([&] { return rig.state().status.has_value(); }, 3s));
}

}  // namespace
}  // namespace orbel::test
