/*
 * Holds the app-update state and runs its checks and one-click install. fetchChecked is the shared
 * path for check and storePageUrl: it sets the checking phase, fetches the catalogue through the
 * repository, uses bestNewer to pick the newest build above the running one on the prompt and dot
 * channel sets, and writes both targets into the state. checkInternal does the same for debug
 * builds only. installOneClick downloads through the repository, then hands the file to the
 * platform to verify and launch before the app exits. Each awaiting coroutine holds alive_, which
 * the destructor clears, so work that resumes after the cubit is gone returns without touching it.
 */
#include "features/app_update/app_update_cubit.h"

#include <QFile>

#include "core/logging/app_logger.h"
#include "features/firmware/firmware_catalog_format_error.h"
#include "features/firmware/io_firmware_http_client_error.h"

namespace orbel {

namespace {

AppLogger& log() {
  return AppLogger::instance();
}

// The user's text for a failed check.
QString checkFailureText(const std::exception_ptr& error) {
  // Rethrowing the stored exception lets the catch clauses sort it by type: network and format
  // errors get fixed texts, other standard exceptions have what() appended, and anything else gets
  // a fixed unknown-error text.
  try {
    std::rethrow_exception(error);
  } catch (const FirmwareNetworkError&) {
    return QStringLiteral("获取更新信息失败，请检查网络连接后重试。");
  } catch (const FirmwareFormatError&) {
    return QStringLiteral("更新配置格式异常，请稍后重试。");
  } catch (const std::exception& other) {
    return QStringLiteral("检查更新失败：") + QString::fromUtf8(other.what());
  } catch (...) {
    return QStringLiteral("检查更新失败：未知错误");
  }
}

QString errorText(const std::exception_ptr& error) {
  // Network errors give their own toString detail; this text goes into the install failure
  // message.
  try {
    std::rethrow_exception(error);
  } catch (const FirmwareNetworkError& network) {
    return network.toString();
  } catch (const std::exception& other) {
    return QString::fromUtf8(other.what());
  } catch (...) {
    return QStringLiteral("未知错误");
  }
}

bool isCancellation(const std::exception_ptr& error) {
  // Only a network error marked cancelled counts as a cancellation; any other exception gives
  // false.
  try {
    std::rethrow_exception(error);
  } catch (const FirmwareNetworkError& network) {
    return network.cancelled();
  } catch (...) {
    return false;
  }
}

}  // namespace

const QStringList& AppUpdateCubit::installerArguments() {
  // The fixed installer switches, built once and passed to launchInstaller.
  static const QStringList arguments{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                     QStringLiteral("/NORESTART"), QStringLiteral("/NOCANCEL"),
                                     QStringLiteral("/CLOSEAPPLICATIONS")};
  return arguments;
}

AppUpdateCubit::AppUpdateCubit(SettingsCubit& settings) : AppUpdateCubit(settings, Options{}) {}

// The initial state starts from the ignored signature saved in settings. A repository or platform
// that is not supplied in the options falls back to the default implementation.
AppUpdateCubit::AppUpdateCubit(SettingsCubit& settings, Options options)
    : Cubit(AppUpdateState(settings.state().ignoredAppUpdate())),
      settings_(settings),
      platformKey_(std::move(options.platformKey)),
      identity_(std::move(options.identity)),
      repository_(options.repository ? std::move(options.repository)
                                     : std::make_unique<AppUpdateRepository>()),
      platform_(options.platform ? std::move(options.platform)
                                 : std::make_unique<SystemAppUpdatePlatform>()) {}

AppUpdateCubit::~AppUpdateCubit() {
  *alive_ = false;
}

// Expects the ascending order that forChannels returns and walks from the back, so the first match
// is the newest. "Newer" means a higher version, or the same version with a higher channel code: a
// running 7.0.1 release_0 (code 200) skips 7.0.1 preview_5 (105) but takes 7.0.1 release_1 (201).
std::optional<AppUpdateEntry> AppUpdateCubit::bestNewer(const std::vector<AppUpdateEntry>& sorted) const {
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    if (it->version > identity_.version ||
        (it->version == identity_.version && it->channelCode > identity_.typeCode)) {
      return *it;
    }
  }
  return std::nullopt;
}

void AppUpdateCubit::fail(const QString& text) {
  log().warning(QStringLiteral("[更新] ") + text);
  change({.phase = AppUpdatePhase::failed, .errorMessage = text});
}

QCoro::Task<std::optional<AppUpdateCatalog>> AppUpdateCubit::fetchChecked(bool autoCheck) {
  const std::shared_ptr<bool> alive = alive_;
  // Both targets are cleared at the start, so a failed check leaves no target from an earlier
  // check.
  change({.phase = AppUpdatePhase::checking,
          .promptPending = false,
          .clearError = true,
          .clearPromptTarget = true,
          .clearLatestTarget = true});
  std::exception_ptr failure;
  try {
    AppUpdateCatalog catalog = co_await repository_->fetchCatalog();
    if (!*alive) co_return std::nullopt;
    const auto prompt = bestNewer(catalog.forChannels(platformKey_, identity_.popupChannels));
    const auto latest = bestNewer(catalog.forChannels(platformKey_, identity_.dotChannels));
    // promptPending is set only by automatic checks that found a prompt target; after a manual
    // check, AboutPage opens the prompt itself. The clear flags remove any target that was not
    // found.
    AppUpdateState::Changes changes{.phase = AppUpdatePhase::done,
                                    .promptTarget = prompt,
                                    .latestTarget = latest,
                                    .promptPending = autoCheck && prompt.has_value(),
                                    .clearError = true,
                                    .clearPromptTarget = !prompt,
                                    .clearLatestTarget = !latest};
    change(changes);
    if (prompt) {
      log().info(QStringLiteral("[更新] 有新版本：") + identity_.display() + QStringLiteral(" → ") +
                 prompt->display());
    } else {
      QString line = QStringLiteral("[更新] ") + identity_.display() + QStringLiteral(" 弹窗渠道无更新");
      if (latest) line += QStringLiteral("（红点渠道：") + latest->display() + QStringLiteral("）");
      log().info(line);
    }
    // The catalogue is returned so that storePageUrl can reuse it without a second fetch.
    co_return catalog;
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is reported only if the cubit still exists.
  if (*alive) fail(checkFailureText(failure));
  co_return std::nullopt;
}

QCoro::Task<void> AppUpdateCubit::check(bool autoCheck) {
  // Without a platform key, or while a check is already running, the call returns at once without
  // fetching.
  if (platformKey_.isEmpty() || state().phase() == AppUpdatePhase::checking) co_return;
  co_await fetchChecked(autoCheck);
}

// Does not clear the targets, and does not use bestNewer: only a strictly higher version counts,
// whatever the channel number, so a running 7.0.1 with debug 7.0.1 in the catalogue finds nothing.
QCoro::Task<std::optional<AppUpdateEntry>> AppUpdateCubit::checkInternal() {
  if (platformKey_.isEmpty() || state().phase() == AppUpdatePhase::checking) co_return std::nullopt;
  const std::shared_ptr<bool> alive = alive_;
  change({.phase = AppUpdatePhase::checking, .clearError = true});
  std::exception_ptr failure;
  try {
    const AppUpdateCatalog catalog = co_await repository_->fetchCatalog();
    if (!*alive) co_return std::nullopt;
    const auto debug = catalog.forChannels(platformKey_, {QStringLiteral("debug")});
    std::optional<AppUpdateEntry> newer;
    for (auto it = debug.rbegin(); it != debug.rend(); ++it) {
      if (it->version > identity_.version) {
        newer = *it;
        break;
      }
    }
    // Only the phase changes, so the prompt and latest targets from the last normal check stay as
    // they were.
    change({.phase = AppUpdatePhase::done});
    if (newer) {
      log().info(QStringLiteral("[更新] 内部检查：") + identity_.display() + QStringLiteral(" → ") +
                 newer->display());
    } else {
      log().info(QStringLiteral("[更新] 内部检查：没有更高的调试版"));
    }
    co_return newer;
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive) fail(checkFailureText(failure));
  co_return std::nullopt;
}

// Runs a full non-automatic check, then takes the last (highest) prompt-channel entry's website,
// even when that entry is not newer than the running build.
QCoro::Task<std::optional<QString>> AppUpdateCubit::storePageUrl() {
  if (platformKey_.isEmpty() || state().phase() == AppUpdatePhase::checking) co_return std::nullopt;
  const std::shared_ptr<bool> alive = alive_;
  const auto catalog = co_await fetchChecked(false);
  if (!*alive || !catalog) co_return std::nullopt;
  const auto entries = catalog->forChannels(platformKey_, identity_.popupChannels);
  if (!entries.empty() && !entries.back().website.isEmpty()) {
    const QString address = entries.back().website;
    if (!AppUpdatePlatform::isBrowsableUrl(QUrl(address))) {
      // The browser only ever gets web addresses; https once it leaves this machine.
      log().warning(QStringLiteral("[更新] 下载页地址不是 https，不打开: ") + address);
      co_return std::nullopt;
    }
    log().info(QStringLiteral("[更新] 打开商店/下载页: ") + address);
    co_return address;
  }
  log().info(QStringLiteral("[更新] 配置里没有 ") + platformKey_ + QStringLiteral(" 可用的下载页地址"));
  co_return std::nullopt;
}

// Returns nullopt on success and the failure text otherwise; it applies the same web-address check
// as storePageUrl before asking the platform.
std::optional<QString> AppUpdateCubit::openWebsite(const QString& address) {
  std::optional<QString> failure;
  if (!AppUpdatePlatform::isBrowsableUrl(QUrl(address))) {
    failure = QStringLiteral("不是允许的网页地址 ") + address;
  } else {
    failure = platform_->openUrl(QUrl(address));
  }
  if (failure) log().warning(QStringLiteral("[更新] 打开浏览器失败: ") + *failure);
  return failure;
}

// The signature goes both into settings and into the state; with no prompt target, only the
// pending prompt is cleared.
void AppUpdateCubit::ignoreCurrent() {
  const auto& target = state().promptTarget();
  if (!target) {
    change({.promptPending = false});
    return;
  }
  const QString signature = target->signature();
  settings_.setIgnoredAppUpdate(signature);
  change({.ignoredSignature = signature, .promptPending = false});
  log().info(QStringLiteral("[更新] 客户忽略了更新 ") + signature);
}

void AppUpdateCubit::consumePrompt() {
  change({.promptPending = false});
}

// Checks the same two conditions that installOneClick tests before it downloads.
bool AppUpdateCubit::canInstallOneClick(const AppUpdateEntry& entry) const {
  return platform_->supportsOneClick() && entry.hasInstaller();
}

// installOneClick reads the flag only when its download await returns, and resets it when a new
// install starts.
void AppUpdateCubit::cancelInstall() {
  cancelRequested_ = true;
  // The download stops now rather than running to its end only to be thrown away.
  if (state().installPhase() == InstallPhase::downloading) repository_->cancel();
}

void AppUpdateCubit::close() {
  repository_->dispose();
}

// Writes one byte to a probe file in the program folder and then deletes it; failing to open,
// write or flush counts as not writable.
bool AppUpdateCubit::folderWritable() const {
  const QString folder = platform_->programFolder();
  if (folder.isEmpty()) return true;  // the probe could not start
  QFile probe(folder + QStringLiteral("/ruva_update_probe.tmp"));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool written = probe.write("0", 1) == 1 && probe.flush();
  probe.close();
  probe.remove();
  return written;
}

void AppUpdateCubit::failInstall(const QString& error) {
  log().warning(QStringLiteral("[更新] 一键安装失败: ") + error);
  change({.installPhase = InstallPhase::failed,
          .installMessage = QStringLiteral("安装失败，请改用浏览器下载。（") + error + QStringLiteral("）")});
}

// A call made while a download or launch is under way does nothing. Platform support, installer
// address and folder access are each checked before any download, and any failure sets the failed
// phase with its own message. The entry is taken by value, so its copy lives in the coroutine
// frame across the await.
QCoro::Task<void> AppUpdateCubit::installOneClick(AppUpdateEntry entry) {
  const InstallPhase phase = state().installPhase();
  if (phase == InstallPhase::downloading || phase == InstallPhase::launching) co_return;
  if (!platform_->supportsOneClick()) {
    failInstall(QStringLiteral("此平台不支持一键安装"));
    co_return;
  }
  if (!entry.hasInstaller()) {
    failInstall(QStringLiteral("没有安装包地址"));
    co_return;
  }
  if (!folderWritable()) {
    log().warning(QStringLiteral("[更新] 安装目录不可写，拒绝一键安装"));
    change({.installPhase = InstallPhase::failed,
            .installMessage = QStringLiteral(
                "当前安装目录需要管理员权限，无法一键安装。请使用「浏览器下载」获取新版安装包后手动安装。")});
    co_return;
  }

  const std::shared_ptr<bool> alive = alive_;
  // The cancel flag and the progress counts are reset before the download begins.
  cancelRequested_ = false;
  change({.installPhase = InstallPhase::downloading,
          .installReceived = 0,
          .installTotal = 0,
          .clearInstallMessage = true});
  QString path;
  std::exception_ptr failure;
  try {
    // Named before the await: g++ 12 destroys a lambda's captures twice inside co_await.
    FirmwareDownloadProgress onProgress = [this, alive](qint64 received, std::optional<qint64> total) {
      // An unknown total is shown as 0.
      if (!*alive) return;
      change({.installReceived = received, .installTotal = total.value_or(0)});
    };
    path = co_await repository_->downloadInstaller(entry.binUrl, std::move(onProgress));
  } catch (...) {
    failure = std::current_exception();
  }
  // If the cubit is gone, the downloaded file is deleted and nothing else is touched.
  if (!*alive) {
    if (!path.isEmpty()) QFile::remove(path);
    co_return;
  }
  // A cancel takes effect when the download either finished or failed with a cancellation; any
  // other failure after a cancel is still reported as a failure. Any downloaded file is deleted
  // and the install phase returns to idle.
  if (cancelRequested_ && (!failure || isCancellation(failure))) {
    if (!path.isEmpty() && QFile::exists(path)) QFile::remove(path);
    change({.installPhase = InstallPhase::idle, .installReceived = 0, .installTotal = 0});
    log().info(QStringLiteral("[更新] 客户取消了一键安装"));
    co_return;
  }
  if (failure) {
    failInstall(errorText(failure));
    co_return;
  }
  // A downloaded program runs only with the maker's valid signature.
  if (const auto refused = platform_->verifyInstaller(path)) {
    QFile::remove(path);
    failInstall(*refused);
    co_return;
  }
  // The launching phase is set before the launch, so a second installOneClick returns at its first
  // check.
  change({.installPhase = InstallPhase::launching});
  if (const auto launchFailure = platform_->launchInstaller(path, installerArguments())) {
    failInstall(*launchFailure);
    co_return;
  }
  // After a successful launch the application exits with code 0.
  platform_->exitApplication(0);
}

}  // namespace orbel
