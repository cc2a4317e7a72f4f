#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

#include "features/app_update/app_update_catalog.h"
#include "features/firmware/io_firmware_http_client.h"

namespace orbel {

// Fetches the "updates" section of the maker's catalogue and downloads installers, with an
// HTTP client of its own.
class AppUpdateRepository {
 public:
  // The catalogue address of this build; installers go to the system's temporary folder.
  AppUpdateRepository();
  AppUpdateRepository(QString catalogUrl, std::unique_ptr<IoFirmwareHttpClient> client, QString downloadDir);
  virtual ~AppUpdateRepository();

  const QString& catalogUrl() const { return catalogUrl_; }

  // Network failures throw FirmwareNetworkError, a broken root FirmwareFormatError.
  virtual QCoro::Task<AppUpdateCatalog> fetchCatalog();
  // Streams the installer to "ruva_orbel_setup_<ms since epoch>.exe" in the download folder
  // (at most the installer cap) and completes with its path. A failed or cancelled download
  // leaves no file behind.
  virtual QCoro::Task<QString> downloadInstaller(QString url, FirmwareDownloadProgress onProgress);
  // Aborts a running download.
  virtual void cancel();
  // Closes the HTTP client.
  virtual void dispose();

 private:
  QString catalogUrl_;
  std::unique_ptr<IoFirmwareHttpClient> client_;
  QString downloadDir_;
};

}  // namespace orbel
