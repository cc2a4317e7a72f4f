/*
 * Fetches the update catalogue and downloads installers through one HTTP client, logging each
 * step. The default constructor uses the firmware repository's catalogue address and the system
 * temp folder, and a null client is replaced by a new IoFirmwareHttpClient. cancel stops a running
 * transfer through the client, and dispose closes it.
 */
#include "features/app_update/app_update_repository.h"

#include <QDateTime>
#include <QDir>

#include "core/logging/app_logger.h"
#include "features/firmware/firmware_repository.h"

namespace orbel {

AppUpdateRepository::AppUpdateRepository()
    : AppUpdateRepository(FirmwareRepository::defaultCatalogUrl(), nullptr, QDir::tempPath()) {}

AppUpdateRepository::AppUpdateRepository(QString catalogUrl, std::unique_ptr<IoFirmwareHttpClient> client,
                                         QString downloadDir)
    : catalogUrl_(std::move(catalogUrl)),
      client_(client ? std::move(client) : std::make_unique<IoFirmwareHttpClient>()),
      downloadDir_(std::move(downloadDir)) {}

AppUpdateRepository::~AppUpdateRepository() = default;

QCoro::Task<AppUpdateCatalog> AppUpdateRepository::fetchCatalog() {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[更新] 取远端配置 ") + catalogUrl_);
  // The read is capped at kCatalogMaxBytes; the parsed catalogue's platform keys are logged to
  // show which channels it offers.
  const QString text = co_await client_->fetchText(catalogUrl_, IoFirmwareHttpClient::kCatalogMaxBytes);
  AppUpdateCatalog catalog = AppUpdateCatalog::parse(text);
  const QStringList keys = catalog.platformKeys();
  log.info(QStringLiteral("[更新] 配置里有 ") + QString::number(keys.size()) +
           QStringLiteral(" 个平台更新渠道：") + keys.join(QStringLiteral(", ")));
  co_return catalog;
}

QCoro::Task<QString> AppUpdateRepository::downloadInstaller(QString url,
                                                            FirmwareDownloadProgress onProgress) {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[更新] 下载安装包 ") + url);
  // The millisecond timestamp keeps the paths of repeated downloads apart; the name always ends in
  // .exe.
  const QString path = downloadDir_ + QStringLiteral("/ruva_orbel_setup_") +
                       QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".exe");
  // Capped at kInstallerMaxBytes, with progress reported through the given callback; the path is
  // returned only after the download completes.
  co_await client_->fetchToFile(url, path, std::move(onProgress), IoFirmwareHttpClient::kInstallerMaxBytes);
  log.info(QStringLiteral("[更新] 安装包已保存到 ") + path);
  co_return path;
}

void AppUpdateRepository::cancel() {
  client_->cancel();
}

void AppUpdateRepository::dispose() {
  client_->close();
}

}  // namespace orbel
