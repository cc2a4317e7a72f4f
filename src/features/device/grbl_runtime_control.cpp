// The machine controls of the runtime holder: jogging, homing, the console, the settings and the
// framing runs.
#include <cmath>
#include <deque>

#include "connection/device/device_errors.h"
#include "connection/device/device_session.h"
#include "connection/protocol/grbl/grbl_realtime.h"
#include "core/logging/app_logger.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/machine_control_commands.h"

namespace orbel {

namespace {

AppLogger& logger() {
  return AppLogger::instance();
}

const QString kNotConnected = QStringLiteral("设备未连接");
const QString kLockedOut = QStringLiteral("error:9");
const QString kBeamOff = QStringLiteral("M4 S0");

}  // namespace

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::command(QString line, QString logLine) {
  if (!session_) co_return GrblCommandResult{false, kNotConnected, {}};
  if (deviceBusyOffline()) co_return busyOfflineResult();
  logger().info(logLine);
  const CommandReply reply = queueLine(line);
  co_return co_await reply;
}

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::jog(QString line, QString logLine) {
  const std::weak_ptr<int> life = life_;
  const std::chrono::milliseconds travel = travelTime({line});
  const GrblCommandResult result = co_await command(line, logLine);
  if (life.expired()) co_return result;
  if (result.ok) {
    // The controller acknowledges a jog once it is planned: until a later report says otherwise,
    // the head may be moving even though the last report said Idle.
    jogUnconfirmed_ = true;
    jogTravel_ = travel;
  }
  co_return result;
}

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::jogStep(double dx, double dy, double feed) {
  const QString line = MachineControlCommands::jogStep(dx, dy, feed);
  return jog(line, QStringLiteral("[手动点动] ") + line);
}

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::jogContinuous(double dx, double dy, double feed) {
  const double maxX = session_ ? session_->travelMaxX() : 0;
  const double maxY = session_ ? session_->travelMaxY() : 0;
  const QString line = MachineControlCommands::jogContinuous(dx, dy, feed, maxX, maxY);
  return jog(line, QStringLiteral("[手动点动-连续] ") + line);
}

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::home() {
  const std::weak_ptr<int> life = life_;
  const bool jogging = jogUnconfirmed_ || (state().status && state().status->state == GrblState::jog);
  if (session_ && !deviceBusyOffline() && jogging) {
    // GRBL refuses "$H" unless it stands idle (or in alarm): a jog still moving must end first.
    co_await waitOutOfJog(jogTravel_ + timing_.jogSettleMargin);
    if (life.expired()) co_return GrblCommandResult{false, kNotConnected, {}};
  }
  co_return co_await command(QStringLiteral("$H"), QStringLiteral("[归位] 发送 $H"));
}

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::sendConsole(QString line) {
  return command(line, QStringLiteral("[命令台] 发送: ") + line);
}

QCoro::Task<GrblCommandResult> GrblRuntimeCubit::writeConfigEntry(int number, QString value) {
  const QString line = buildSetConfigCommand(number, value);
  return command(line, QStringLiteral("[配置] 写入 $") + QString::number(number) + u'=' + value);
}

QCoro::Task<GrblConfig> GrblRuntimeCubit::readConfig() {
  if (!session_) throw DeviceSessionError(kNotConnected);
  if (deviceBusyOffline()) throw DeviceBusyOfflineException();
  logger().info(QStringLiteral("[配置] 读取 $$"));
  const CommandReply reply = queueLine(QStringLiteral("$$"));
  const GrblCommandResult result = co_await reply;
  const GrblConfig config = GrblConfig::parse(result.responses);
  logger().info(QStringLiteral("[配置] 读取到 ") + QString::number(config.entries().size()) +
                QStringLiteral(" 项"));
  co_return config;
}

bool GrblRuntimeCubit::softReset() {
  logger().warning(QStringLiteral("[运行时] 发送软复位"));
  if (!session_) return false;
  if (!sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::softReset))) {
    publish(state().copyWith({.warning = RuntimeWarning::stopNotSent}));
    return false;
  }
  session_->queue().abort(QStringLiteral("soft reset"));
  return true;
}

QCoro::Task<void> GrblRuntimeCubit::cancelJog() {
  if (!session_) co_return;
  const std::weak_ptr<int> life = life_;
  sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::cancelJog));
  if (session_) session_->queue().abort(QStringLiteral("manual jog cancel"));
  logger().info(QStringLiteral("[手动点动] 取消（0x85）"));
  // A controller still braking in its Jog state refuses G-code: the dwell goes once it stands.
  co_await waitOutOfJog(timing_.jogSettleMargin);
  if (life.expired() || !session_) co_return;
  const CommandReply reply = queueLine(QStringLiteral("G4P0"));
  co_await reply;
}

// ---- Framing runs ----

std::chrono::milliseconds GrblRuntimeCubit::travelTime(const QStringList& jogLines) const {
  double minutes = 0;
  const double maxX = session_ ? session_->travelMaxX() : 0;
  const double maxY = session_ ? session_->travelMaxY() : 0;
  for (const QString& line : jogLines) {
    const auto move = MachineControlCommands::jogMove(line);
    if (!move) continue;
    // Without the position an absolute target may lie anywhere on the work area.
    const double distance = move->absolute ? std::hypot(maxX, maxY) : move->distance;
    minutes += distance / move->feed;
  }
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(minutes * 60'000)));
}

QCoro::Task<bool> GrblRuntimeCubit::waitOutOfJog(std::chrono::milliseconds limit) {
  const std::weak_ptr<int> life = life_;
  const auto deadline = timing_.now() + limit;
  while (true) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - timing_.now());
    if (remaining.count() <= 0) co_return false;
    const CommandReply wake = nextStatus(remaining);
    const GrblCommandResult seen = co_await wake;
    if (life.expired() || !seen.ok) co_return false;
    if (state().status && state().status->state != GrblState::jog) co_return true;
  }
}

QCoro::Task<bool> GrblRuntimeCubit::switchBeamOff(QString line, std::chrono::milliseconds limit,
                                                  std::function<bool()> superseded) {
  const std::weak_ptr<int> life = life_;
  QString error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first try waits out the whole remaining travel; a retry only for the next report.
    co_await waitOutOfJog(attempt == 0 ? limit : timing_.jogSettleMargin);
    if (life.expired() || superseded()) co_return false;
    if (!session_) {
      error = kNotConnected;
      break;
    }
    const CommandReply reply = queueLine(line);
    const GrblCommandResult result = co_await reply;
    if (life.expired() || superseded()) co_return false;
    if (result.ok) co_return true;
    error = result.error.value_or(QString());
    if (error != kLockedOut) break;
  }
  logger().error(QStringLiteral("[位置预览] 关闭激光失败，激光可能仍在发光: ") + error);
  publish(state().copyWith({.warning = RuntimeWarning::beamMayBeOn}));
  co_return false;
}

QCoro::Task<void> GrblRuntimeCubit::startJogPreview(QStringList lines) {
  if (closed_ || !session_ || state().jogPreviewing || lines.isEmpty()) co_return;
  if (deviceBusyOffline()) {
    logger().warning(QStringLiteral("[位置预览] 设备正在脱机工作，拒绝点动"));
    co_return;
  }
  const std::weak_ptr<int> life = life_;
  framingStop_ = false;
  const std::uint64_t generation = ++framingGeneration_;
  framingTravel_ = travelTime(lines);
  publish(state().copyWith({.jogPreviewing = true}));
  logger().info(QStringLiteral("[位置预览] 发送 ") + QString::number(lines.size()) +
                QStringLiteral(" 条点动命令"));
  const auto stopped = [&] { return life.expired() || framingStop_ || generation != framingGeneration_; };

  std::deque<CommandReply> outstanding;
  bool jogsSent = false;
  bool beamOffFailed = false;
  for (const QString& line : lines) {
    if (stopped()) break;
    const bool jog = MachineControlCommands::isJog(line);
    if (!jog && jogsSent) {
      // The controller refuses G-code while it jogs, and acknowledges each jog as soon as it is
      // planned: the line waits for every answer and then for the head to stand still.
      while (!outstanding.empty() && !stopped()) {
        const CommandReply oldest = outstanding.front();
        outstanding.pop_front();
        co_await oldest;
      }
      if (stopped()) break;
      const bool done = co_await switchBeamOff(line, framingTravel_ + timing_.jogSettleMargin, stopped);
      if (stopped()) break;
      if (!done) beamOffFailed = true;
      jogsSent = false;
      continue;
    }
    jogsSent = jogsSent || jog;
    outstanding.push_back(queueLine(line));
    if (static_cast<int>(outstanding.size()) >= kMaxFramingAhead) {
      const CommandReply oldest = outstanding.front();
      outstanding.pop_front();
      co_await oldest;
    }
  }
  while (!outstanding.empty()) {
    const CommandReply oldest = outstanding.front();
    outstanding.pop_front();
    co_await oldest;
  }
  if (life.expired() || closed_ || generation != framingGeneration_) co_return;
  if (!stopped() && session_) {
    // As with a job: the run is over once the head stands, not when its last line was answered.
    co_await waitMachineStopped(stopped);
    if (life.expired() || closed_ || generation != framingGeneration_) co_return;
  }
  if (state().jogPreviewing) publish(state().copyWith({.jogPreviewing = false}));
  if (!framingStop_ && !beamOffFailed) logger().info(QStringLiteral("[位置预览] 完成"));
}

QCoro::Task<void> GrblRuntimeCubit::stopJogPreview() {
  framingStop_ = true;
  // The run ends here; its own beam-off, if it had begun, gives way to this one.
  const std::uint64_t generation = ++framingGeneration_;
  if (session_) {
    sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::cancelJog));
    if (session_) session_->queue().abort(QStringLiteral("jog cancelled"));
    logger().info(QStringLiteral("[位置预览] 停止（0x85 + M4 S0）"));
  }
  if (!closed_ && state().jogPreviewing) publish(state().copyWith({.jogPreviewing = false}));
  if (!session_) co_return;
  // Jog lines already in the controller's buffer may still run after the cancel.
  const std::weak_ptr<int> life = life_;
  const auto superseded = [this, life, generation] {
    return life.expired() || generation != framingGeneration_;
  };
  co_await switchBeamOff(kBeamOff, framingTravel_ + timing_.jogSettleMargin, superseded);
}

}  // namespace orbel
