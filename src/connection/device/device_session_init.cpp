// The session's initialisation dialogue and GRBL profile reading.
#include <cmath>

#include "connection/device/device_errors.h"
#include "connection/device/device_session.h"
#include "connection/protocol/grbl/grbl_config.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/protocol/ruva/ruva_extended_info.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {

// Gives lowercase hex with no prefix; callers prepend "0x" themselves.
QString hex(std::uint32_t value) {
  return QString::number(value, 16);
}

// Uses binary units with two decimals, so 16777216 becomes "16.00 MB".
QString megabytes(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

// Rounds to whole units, so 4096 becomes "4 KB".
QString kilobytes(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
}

QString yesNo(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A setting's value truncated to an int, or none when the listing lacks it.
std::optional<int> settingInt(const GrblConfig& config, int number) {
  // Truncates toward zero: 500.9 gives 500 and -3.7 gives -3. A non-finite value, or one beyond
  // ±2e9, gives 0 rather than none, so the caller's value_or default applies only when the setting
  // is absent.
  const auto entry = config[number];
  if (!entry) return std::nullopt;
  const double value = std::trunc(entry->numValue());
  if (!std::isfinite(value) || std::abs(value) > 2e9) return 0;
  return static_cast<int>(value);
}

}  // namespace

// Keeps the status in systemStatus_. Step 5 of initialize() reads that member directly.
QCoro::Task<RuvaSystemStatus> DeviceSession::readSystemStatus() {
  const RuvaFrame reply = co_await requestRuva(buildReadSystemStatus(), RuvaCmd::info);
  systemStatus_ = RuvaSystemStatus::parse(reply);
  co_return RuvaSystemStatus(*systemStatus_);
}

// No maker dialogue is sent here. The profile is saved after both reads, holding whatever values
// they left.
QCoro::Task<void> DeviceSession::initializeGenericGrbl() {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[初始化] 通用 GRBL 控制器，只读取 $I / $$"));
  co_await readGrblInfo();
  co_await readGrblConfig();
  co_await saveProfile();
  log.info(QStringLiteral("[初始化] 完成，设备就绪"));
}

// Steps 3, 6 and 8 catch their failures and only log them. A failed system-status read, a failed
// GRBL switch or a failed extended-info read ends initialisation with an exception.
QCoro::Task<void> DeviceSession::initialize() {
  if (isGenericGrbl()) {
    co_await initializeGenericGrbl();
    co_return;
  }
  AppLogger& log = AppLogger::instance();
  // This is shorter than the 3 s that readFlowStatus uses by default.
  const std::chrono::milliseconds kFlowProbeTimeout{2000};

  // 1. System status: without it nothing else can be judged.
  log.info(QStringLiteral("[初始化] 读取系统状态"));
  RuvaSystemStatus status = co_await readSystemStatus();
  log.info(QStringLiteral("[初始化] 系统状态: app=") + QString::number(status.app) +
           QStringLiteral(" 开机=") + yesNo(status.poweredOn) + QStringLiteral(" error=0x") +
           hex(status.error.code));

  // 2. Power. Initialisation goes on even if the board stays off.
  if (!status.poweredOn) {
    log.info(QStringLiteral("[初始化] 设备关机，发送开机命令"));
    // sendFrame does not wait for an answer. The status is read again after 300 ms, and nothing is
    // checked if the board is still off.
    sendFrame(buildPowerControl());
    co_await sleep(std::chrono::milliseconds(300));
    status = co_await readSystemStatus();
    log.info(QStringLiteral("[初始化] 开机后状态: 开机=") + yesNo(status.poweredOn));
  }

  // 3. Application table.
  try {
    // A failure here does not stop initialisation; the GRBL switch in step 5 is still attempted.
    const RuvaAppInfo table = co_await readAppInfo();
    QStringList entries;
    for (const auto& [code, entry] : table.entries) {
      entries << ruvaAppName(code) + QLatin1Char('=') + entry.version.toString();
    }
    log.info(QStringLiteral("[初始化] App 固件版本: ") + entries.join(QLatin1Char(' ')) +
             QStringLiteral("（当前 app=") + QString::number(table.current) + QStringLiteral("）"));
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[初始化] 读 App 信息失败: ") + describeError(e) +
                QStringLiteral("（脱机快速保存将按不支持处理）"));
  }

  // 4. Missing applications.
  if (firmwareIncomplete()) {
    QStringList names;
    for (RuvaDeviceApp app : missingApps()) names << ruvaAppName(app);
    log.warning(QStringLiteral("[初始化] 设备固件不完整，缺少 ") + names.join(QStringLiteral(" / ")));
  }

  // 5. GRBL mode.
  if (grblUnavailable()) {
    log.warning(QStringLiteral("[初始化] 设备上没有 grbl 固件，跳过切换与 $I / $$"));
  } else if (systemStatus_->app != ruvaAppCode(RuvaDeviceApp::grbl)) {
    log.info(QStringLiteral("[初始化] 当前 app=") + QString::number(systemStatus_->app) +
             QStringLiteral("，切换到 GRBL(3)"));
    // The switch is fire-and-forget like the power command. After 200 ms, a status whose app is
    // still not GRBL is the only outcome here that throws SwitchGrblFailedError.
    sendFrame(buildSwitchApp(RuvaDeviceApp::grbl));
    co_await sleep(std::chrono::milliseconds(200));
    status = co_await readSystemStatus();
    log.info(QStringLiteral("[初始化] 切换后 app=") + QString::number(status.app));
    if (status.app != ruvaAppCode(RuvaDeviceApp::grbl)) {
      log.error(QStringLiteral("[初始化] 进入 GRBL 模式失败"));
      throw SwitchGrblFailedError();
    }
  }

  // 6. Base information: only firmware updates need it.
  try {
    // If this fails, baseInfo_ stays unset, so boardIdentity() keeps returning none.
    const RuvaFrame reply = co_await requestRuva(buildReadBaseInfo(), RuvaCmd::info);
    baseInfo_ = RuvaBaseInfo::parse(reply);
    log.info(QStringLiteral("[初始化] 硬件版本 ") + hwVersion().toString() + QStringLiteral(" 序列号=") +
             baseInfo_->serial.trimmed());
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[初始化] 读基础信息失败: ") + describeError(e) +
                QStringLiteral("（固件更新将不可用）"));
  }

  // 7. Extended information: the storage for offline jobs.
  {
    // This read sits outside any try, so a time-out or parse failure here aborts initialize().
    const RuvaFrame reply = co_await requestRuva(buildReadExtendedInfo(), RuvaCmd::info);
    const RuvaExtendedInfo info = RuvaExtendedInfo::parse(reply);
    sFlashSize_ = info.sFlashSize;
    // Both sizes are optional. When either is missing, the offline flow probe in step 8 is
    // skipped.
    sFlashValidSize_ =
        info.sFlashValidSize ? std::optional<std::int64_t>(*info.sFlashValidSize) : std::nullopt;
    blockSize_ = info.blockSize ? std::optional<std::int64_t>(*info.blockSize) : std::nullopt;
    log.info(QStringLiteral("[初始化] sFlash size = ") + QString::number(sFlashSize_) +
             QStringLiteral(" bytes (") + megabytes(sFlashSize_) + QStringLiteral(") mcuType=0x") +
             hex(info.mcuType) + QStringLiteral(" mcuFlash=0x") + hex(info.mcuFlash));
    if (!sFlashValidSize_ || !blockSize_) {
      log.warning(QStringLiteral("[初始化] 设备未上报 sFlash valid size / block size（拓展信息命令版本=") +
                  QString::number(reply.ver) + QStringLiteral(" < 2，固件较旧），脱机快速保存不可用"));
    } else {
      log.info(QStringLiteral("[初始化] sFlash valid size = ") + QString::number(*sFlashValidSize_) +
               QStringLiteral(" bytes (") + megabytes(*sFlashValidSize_) +
               QStringLiteral(")；block size = ") + QString::number(*blockSize_) +
               QStringLiteral(" bytes (") + kilobytes(*blockSize_) + QLatin1Char(')'));
    }
  }

  // 8. Is the board running a stored job on its own?
  if (sFlashValidSize_ && blockSize_ && !grblUnavailable()) {
    try {
      const RuvaFlowStatus flow = co_await readFlowStatus(kFlowProbeTimeout);
      // Only playing or hold counts as busy. Any other state, or a failed probe, leaves
      // busyOffline_ unset and the board is treated as idle.
      if (flow.workState == RuvaWorkState::playing || flow.workState == RuvaWorkState::hold) {
        busyOffline_ = flow;
        log.warning(QStringLiteral("[初始化] 设备正在脱机工作（") + toString(flow.workState) +
                    QLatin1Char(' ') + QString::number(flow.workDone) + QLatin1Char('/') +
                    QString::number(flow.workTotal) + QStringLiteral(" 字节），跳过 $I / $$"));
      }
    } catch (const std::exception& e) {
      log.warning(QStringLiteral("[初始化] 脱机状态探测失败: ") + describeError(e) +
                  QStringLiteral("（按空闲处理）"));
    }
  }

  // 9. Profile: asked of an idle GRBL board, else the one remembered.
  if (busyOffline_ || grblUnavailable()) {
    // No "$I" or "$$" is sent to a busy board or to one without GRBL; the profile saved on an
    // earlier connection is used instead.
    co_await applyCachedProfile();
  } else {
    co_await readGrblInfo();
    co_await readGrblConfig();
    co_await saveProfile();
  }

  // 10.
  log.info(QStringLiteral("[初始化] 完成，设备就绪"));
  const auto reason = flowUnsupportedReason();
  log.info(
      QStringLiteral("[初始化] 脱机快速保存: ") +
      (reason ? QStringLiteral("不支持 (") + toString(*reason) + QLatin1Char(')') : QStringLiteral("支持")));
}

// Resolves to none when the limit passes first; any other exception propagates. The deadline
// handle lives until the coroutine ends, and destroying it then cancels the pending timer when the
// reply won the race.
QCoro::Task<std::optional<GrblCommandResult>> DeviceSession::queueWithLimit(QString line,
                                                                            std::chrono::milliseconds limit) {
  // Time-outs run on the session's timer; the command itself stays queued after one.
  const CommandReply reply = queue_.send(std::move(line));
  DeviceCompletion<GrblCommandResult> done;
  // Tying the callback to this session limits its lifetime to the session's.
  reply.onDone(this, [done](const GrblCommandResult& result) { done.complete(result); });
  ListenerHandle deadline =
      timer_->after(limit, [done, limit] { done.fail(std::make_exception_ptr(DeviceTimeoutError(limit))); });
  try {
    co_return co_await done;
  } catch (const DeviceTimeoutError&) {
  }
  co_return std::nullopt;
}

QCoro::Task<void> DeviceSession::readGrblInfo() {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[初始化] 取 GRBL 设备信息 ($I)"));
  QString failure;
  try {
    // Returns none on time-out, which is turned into the same message a DeviceTimeoutError of 2 s
    // gives. A reply that is not ok takes the board's error text, or "error" when it sent none.
    const auto result = co_await queueWithLimit(QStringLiteral("$I"), std::chrono::seconds(2));
    if (!result) {
      failure = DeviceTimeoutError(std::chrono::seconds(2)).toString();
    } else if (!result->ok) {
      failure = result->error.value_or(QStringLiteral("error"));
    } else {
      grblInfo_ = GrblDeviceInfo::parse(result->responses);
      // The receive buffer size from "$I" becomes the queue's budget. On any failure the queue
      // keeps its current value.
      queue_.setRxBuffer(grblInfo_->rxBuffer);
      log.info(QStringLiteral("[初始化] GRBL 版本=\"") + grblInfo_->version + QStringLiteral("\" options=") +
               grblInfo_->options + QStringLiteral(" rxBuffer=") + QString::number(grblInfo_->rxBuffer));
      co_return;
    }
  } catch (const std::exception& e) {
    failure = describeError(e);
  }
  // Reached only on a failure path, because success returns early.
  log.warning(QStringLiteral("[初始化] 取 $I 失败: ") + failure + QStringLiteral("（用默认 rxBuffer=128）"));
}

QCoro::Task<bool> DeviceSession::readGrblConfig() {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[初始化] 取 GRBL 配置 ($$)"));
  QString failure;
  try {
    // Same handling as readGrblInfo, with a 3 s limit.
    const auto result = co_await queueWithLimit(QStringLiteral("$$"), std::chrono::seconds(3));
    if (!result) {
      failure = DeviceTimeoutError(std::chrono::seconds(3)).toString();
    } else if (!result->ok) {
      failure = result->error.value_or(QStringLiteral("error"));
    } else {
      const GrblConfig config = GrblConfig::parse(result->responses);
      // Settings 120–122 give acceleration, defaulting to 0, and 130/131 give travel, defaulting
      // to 150. For example, "$130=400.000" gives travelMaxX_ 400.
      accelX_ = settingInt(config, 120).value_or(0);
      accelY_ = settingInt(config, 121).value_or(0);
      accelZ_ = settingInt(config, 122).value_or(0);
      travelMaxX_ = settingInt(config, 130).value_or(150);
      travelMaxY_ = settingInt(config, 131).value_or(150);
      log.info(QStringLiteral("[初始化] 加速度 X=") + QString::number(accelX_) + QStringLiteral(" Y=") +
               QString::number(accelY_) + QStringLiteral(" Z=") + QString::number(accelZ_) +
               QStringLiteral(" mm/s²；行程 X=") + QString::number(travelMaxX_) + QStringLiteral(" Y=") +
               QString::number(travelMaxY_) + QStringLiteral(" mm"));
      co_return true;
    }
  } catch (const std::exception& e) {
    failure = describeError(e);
  }
  // On failure the fields keep whatever they held before the call.
  log.warning(QStringLiteral("[初始化] 取 $$ 失败: ") + failure + QStringLiteral("（用默认值）"));
  co_return false;
}

QCoro::Task<void> DeviceSession::saveProfile() {
  // Records travel, acceleration and the queue's current receive buffer, whatever their source.
  co_await cache_->save(GrblProfile{travelMaxX_, travelMaxY_, accelX_, accelY_, accelZ_, queue_.rxBuffer()});
}

QCoro::Task<void> DeviceSession::applyCachedProfile() {
  AppLogger& log = AppLogger::instance();
  const std::optional<GrblProfile> profile = co_await cache_->load();
  // With nothing cached, the current values stay, which are 150×150 mm unless read earlier.
  if (!profile) {
    log.warning(QStringLiteral("[初始化] 没有上次的设备参数，行程按默认 ") + QString::number(travelMaxX_) +
                QLatin1Char('x') + QString::number(travelMaxY_) + QStringLiteral(" mm"));
    co_return;
  }
  travelMaxX_ = profile->travelMaxX;
  travelMaxY_ = profile->travelMaxY;
  accelX_ = profile->accelX;
  accelY_ = profile->accelY;
  accelZ_ = profile->accelZ;
  // A cached buffer of zero or less falls back to the queue's default.
  queue_.setRxBuffer(profile->rxBuffer > 0 ? profile->rxBuffer : CommandQueue::kDefaultRxBuffer);
  log.info(QStringLiteral("[初始化] 沿用上次的设备参数：") + profile->toString());
}

// Saves only when "$$" was read, so a failed read does not replace the cached profile.
QCoro::Task<bool> DeviceSession::refreshGrblProfile() {
  AppLogger::instance().info(QStringLiteral("[设备参数] 设备已空闲，补读 $I / $$"));
  co_await readGrblInfo();
  const bool configRead = co_await readGrblConfig();
  if (configRead) co_await saveProfile();
  co_return configRead;
}

}  // namespace orbel
