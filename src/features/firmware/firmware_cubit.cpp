/*
 * Keeps the firmware state for the connected board and runs the update check. It listens to the
 * connection and GRBL runtime cubits: a board that becomes connected triggers an automatic check,
 * a board that goes idle or fails clears the state unless a flash runs, and runtime changes keep
 * machineBusy current. check reads the board through the session, fetches the catalogue, matches
 * bundles with and without the preview channel, and emits the result. The flash helpers report
 * progress, failures and verify-retry questions through the same state, and after destruction
 * closed_ stops every further emit through update.
 */
#include "features/firmware/firmware_cubit.h"

#include <algorithm>

#include "connection/device/device_errors.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "features/app_update/app_channel.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_error_text.h"
#include "features/firmware/firmware_repository.h"
#include "features/firmware/firmware_updater.h"

namespace orbel {

namespace {

QString checkFailureText(const std::exception_ptr& error) {
  // Network and format errors get fixed texts; any other error gets a prefix plus the text from
  // firmwareErrorText.
  if (holdsError<FirmwareNetworkError>(error))
    return QStringLiteral("获取固件信息失败，请检查网络连接后重试。");
  if (holdsError<FirmwareFormatError>(error)) return QStringLiteral("固件配置格式异常，请稍后重试。");
  return QStringLiteral("检查固件更新失败：") + firmwareErrorText(error);
}

// Works the machine so that flashing now would cut into it.
bool machineBusy(const GrblRuntimeState& r) {
  // Streaming or a jog preview counts as busy whatever the offline phase is.
  if (r.streaming || r.jogPreviewing) return true;
  switch (r.offlinePhase) {
    case OfflineJobPhase::uploading:
    case OfflineJobPhase::reconnecting:
    case OfflineJobPhase::starting:
    case OfflineJobPhase::working:
      return true;
    default:
      break;
  }
  // Without an attached runtime or a status report the machine counts as free, and so do the idle
  // and unknown states.
  return r.attached && r.status && r.status->state != GrblState::idle &&
         r.status->state != GrblState::unknown;
}

}  // namespace

FirmwareCubit::FirmwareCubit(ConnectionCubit& connection, GrblRuntimeCubit& runtime, SettingsCubit& settings)
    : FirmwareCubit(connection, runtime, settings, Options{}) {}

FirmwareCubit::FirmwareCubit(ConnectionCubit& connection, GrblRuntimeCubit& runtime, SettingsCubit& settings,
                             Options options)
    : Cubit<FirmwareState>(FirmwareState{}),
      connection_(connection),
      runtime_(runtime),
      settings_(settings),
      options_(std::move(options)) {
  // Missing options are filled with defaults: a new repository and the app's current channel and
  // display text.
  if (!options_.repository) options_.repository = std::make_shared<FirmwareRepository>();
  if (options_.appChannel.isEmpty()) options_.appChannel = AppChannel::current().channel();
  if (options_.appChannelDisplay.isEmpty()) options_.appChannelDisplay = AppChannel::current().display();
  // The first state already carries the ignored signature from settings and the current busy flag,
  // before any listener fires.
  update({.ignoredSignature = settings_.state().ignoredFirmware(),
          .machineBusy = machineBusy(runtime_.state())});
  // The current phase is recorded before listening, so a board that is already connected at
  // construction does not trigger a check here.
  lastPhase_ = connection_.state().phase;
  connectionWatch_ = connection_.listen([this](const DeviceConnectionState& s) { onConnection(s); });
  runtimeWatch_ = runtime_.listen([this](const GrblRuntimeState& s) { onRuntime(s); });
}

FirmwareCubit::~FirmwareCubit() {
  *alive_ = false;
  closed_ = true;
  if (pendingRetry_) pendingRetry_->complete(false);
  options_.repository->cancel();
}

QString FirmwareCubit::busyText() {
  return QStringLiteral(
      "设备正在工作（加工、走边框、脱机上传或脱机加工）或没有空闲，请等它结束后再更新固件。");
}

void FirmwareCubit::update(const FirmwareState::Changes& changes) {
  // Every change goes through copyWith on the current state; once closed, nothing is emitted.
  if (!closed_) emit(state().copyWith(changes));
}

QSet<QString> FirmwareCubit::releaseChannels() const {
  QSet<QString> channels{QStringLiteral("release")};
  // Release is always included; debug is added only when the app itself runs on the debug channel.
  if (options_.appChannel == QLatin1String("debug")) channels << QStringLiteral("debug");
  return channels;
}

void FirmwareCubit::onConnection(const DeviceConnectionState& connection) {
  // The phase is swapped before the closed check so lastPhase_ stays in step even after close.
  const ConnectionPhase before = std::exchange(lastPhase_, connection.phase);
  if (closed_) return;
  // Only the transition into connected starts an automatic check; repeated connected notices do
  // not.
  if (connection.phase == ConnectionPhase::connected && before != ConnectionPhase::connected) {
    runDetached(check(true));
    return;
  }
  // While a flash runs the board drops off and comes back: that is no reason to forget anything.
  if ((connection.phase == ConnectionPhase::idle || connection.phase == ConnectionPhase::error) &&
      !state().updating) {
    // The cached catalogue is dropped and a fresh state replaces everything except the ignored
    // signature and the busy flag.
    catalog_.reset();
    FirmwareState fresh;
    fresh.ignoredSignature = settings_.state().ignoredFirmware();
    fresh.machineBusy = state().machineBusy;
    emit(fresh);
  }
}

void FirmwareCubit::onRuntime(const GrblRuntimeState& runtime) {
  const bool busy = machineBusy(runtime);
  // Nothing is emitted unless the busy flag actually changes.
  if (busy == state().machineBusy) return;
  // A prompt found while the machine worked waits for it to stop; none appears meanwhile.
  update({.machineBusy = busy});
}

QCoro::Task<void> FirmwareCubit::check(bool autoCheck) {
  // No check runs during a flash or after close.
  if (state().updating || closed_) co_return;
  std::shared_ptr<DeviceSession> session = connection_.session();
  if (!session || !session->model()) {
    // A missing session or an unknown model fails at once, without touching the repository.
    update({.checkPhase = FirmwareCheckPhase::failed, .checkError = QStringLiteral("设备未连接。")});
    co_return;
  }
  update({.checkPhase = FirmwareCheckPhase::checking, .promptPending = false, .clearCheckError = true});
  // The board's values are read before the await, so the result describes the session that was
  // checked.
  const RuvaVersion hw = session->hwVersion();
  const std::vector<RuvaDeviceApp> missing = session->missingApps();
  const DeviceModel model = *session->model();
  AppLogger& log = AppLogger::instance();
  // The repository and the alive flag are copied into the coroutine frame, so they survive if the
  // cubit is destroyed during the fetch.
  std::shared_ptr<FirmwareRepository> repository = options_.repository;
  const std::shared_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  FirmwareCatalog catalog;
  try {
    catalog = co_await repository->fetchCatalog();
  } catch (...) {
    // The error is kept and handled only after the alive check, so a cubit destroyed during the
    // fetch is never touched.
    failure = std::current_exception();
  }
  if (!*alive || closed_) co_return;
  if (failure) {
    log.warning(QStringLiteral("[固件] 检查更新失败: ") + firmwareErrorText(failure));
    update({.checkPhase = FirmwareCheckPhase::failed,
            .checkError = checkFailureText(failure),
            .missingApps = missing});
    co_return;
  }
  catalog_ = catalog;
  QSet<QString> previewChannels = releaseChannels();
  previewChannels << QStringLiteral("preview");
  const std::uint32_t code = static_cast<std::uint32_t>(model.code);
  // Both lists come sorted newest last: one from the release channels only, and one that also
  // includes preview.
  std::vector<FirmwareBundle> bundles = catalog.forDevice(releaseChannels(), hw, code);
  std::vector<FirmwareBundle> previews = catalog.forDevice(previewChannels, hw, code);
  log.info(QStringLiteral("[固件] ") + model.name + QStringLiteral("(0x") +
           QString::number(model.code, 16).toUpper() + QStringLiteral(") 硬件 ") + hw.toString() +
           QStringLiteral(" 匹配到 ") + QString::number(bundles.size()) + QStringLiteral(" 个正式固件包、") +
           QString::number(previews.size()) + QStringLiteral(" 个含预览（本机=") +
           options_.appChannelDisplay + QStringLiteral("）"));
  // This failure applies only when nothing matched even with preview and the hardware version
  // reads as the default value; a zero version that still matches bundles carries on.
  if (previews.empty() && hw == RuvaVersion{}) {
    update({.checkPhase = FirmwareCheckPhase::failed,
            .checkError = QStringLiteral("读不到设备硬件版本，无法判断适用的固件。请重新连接设备后重试。"),
            .missingApps = missing});
    co_return;
  }
  const std::optional<BundleStatus> installed = session->bundle();
  // The next state is built locally so promptPending can be taken from its own hasUpdate before it
  // is emitted; only automatic checks raise the prompt.
  FirmwareState next = state().copyWith({.checkPhase = FirmwareCheckPhase::done,
                                         .bundles = bundles,
                                         .previewBundles = previews,
                                         .installedBundle = installed,
                                         .missingApps = missing,
                                         .clearCheckError = true});
  const bool updateAvailable = next.hasUpdate();
  next.promptPending = autoCheck && updateAvailable;
  // closed_ is checked again here because this emit bypasses update.
  if (!closed_) emit(next);
  if (updateAvailable) {
    const QString from = next.installedInvalid() ? QStringLiteral("无效包") : installed->display();
    log.info(QStringLiteral("[固件] 可更新: ") + from + QStringLiteral(" → ") + next.latest()->display());
  } else {
    log.info(QStringLiteral("[固件] release 通道已是最新") +
             (next.hasPreviewUpdate() ? QStringLiteral("（预览通道有更新）") : QString()));
  }
}

void FirmwareCubit::ignoreCurrent() {
  // The signature of the current offer is stored both in settings and in the state; an empty
  // signature does nothing.
  const QString signature = state().signature();
  if (signature.isEmpty()) return;
  settings_.setIgnoredFirmware(signature);
  update({.ignoredSignature = signature, .promptPending = false});
  AppLogger::instance().info(QStringLiteral("[固件] 客户忽略了这批更新: ") + signature);
}

void FirmwareCubit::consumePrompt() {
  // Emits only when a prompt is actually pending.
  if (state().promptPending) update({.promptPending = false});
}

void FirmwareCubit::dismissResult() {
  update({.succeeded = false, .clearFailure = true});
}

void FirmwareCubit::resolveVerifyRetry(bool answer) {
  update({.clearVerifyRetry = true});
  // The stored completion is taken out before it is completed, so a second call finds nothing to
  // answer.
  if (pendingRetry_) std::exchange(pendingRetry_, std::nullopt)->complete(answer);
}

// The reason is published through the state, and the coroutine waits until resolveVerifyRetry
// supplies the answer; after close it answers false.
QCoro::Task<bool> FirmwareCubit::askRetry(QString reason) {
  DeviceCompletion<bool> answer;
  pendingRetry_ = answer;
  update({.verifyRetryReason = reason});
  if (closed_) co_return false;
  co_return co_await answer;
}

void FirmwareCubit::appendLog(const QString& line) {
  // The log is copied and appended to, then stored as a whole new list in the state.
  QStringList log = state().log;
  log << line;
  update({.log = log});
}

void FirmwareCubit::onWriteProgress(std::int64_t sent, std::int64_t total) {
  // For example, 512 of 2048 gives 25. A change is emitted only when the percentage moves or the
  // transfer has finished, and a total of 0 counts as 0%.
  const int percent = total > 0 ? static_cast<int>(sent * 100 / total) : 0;
  if (percent == lastPercent_ && sent < total) return;
  lastPercent_ = percent;
  update({.writeSent = sent, .writeTotal = total});
}

void FirmwareCubit::failFlash(const QString& text) {
  AppLogger::instance().error(QStringLiteral("[固件] 刷写失败: ") + text);
  // Ends the flash: updating and the download data are cleared, and the failure text is kept for
  // display.
  update({.updating = false, .failure = text, .succeeded = false, .clearDownload = true});
}

QCoro::Task<bool> FirmwareCubit::restoreRuntime() {
  // The runtime is attached again only when reinitialisation succeeded and the board's app table
  // lists the grbl application; the result is that success flag, or false without a session.
  const bool ready = co_await connection_.reinitializeAfterFirmware();
  std::shared_ptr<DeviceSession> session = connection_.session();
  if (!session) co_return false;
  const auto& table = session->appInfo();
  if (ready && table && table->entries.contains(ruvaAppCode(RuvaDeviceApp::grbl)))
    runtime_.attach(session.get());
  co_return ready;
}

}  // namespace orbel
