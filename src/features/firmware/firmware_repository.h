#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "features/firmware/firmware_catalog.h"
#include "features/firmware/firmware_repository_crc_error.h"
#include "features/firmware/io_firmware_http_client.h"

namespace orbel {

// Fetches the maker's catalogue and the firmware images, and keeps the images that passed
// their CRC check in memory for the rest of the run, by address and expected CRC: an image
// re-published under the same address with a new CRC is downloaded again. Nothing is written
// to disk.
class FirmwareRepository {
 public:
  // The catalogue address this build was configured with (HTTPS).
  static QString defaultCatalogUrl();

  explicit FirmwareRepository(QString catalogUrl = defaultCatalogUrl(),
                              std::unique_ptr<IoFirmwareHttpClient> client = nullptr);
  virtual ~FirmwareRepository();

  const QString& catalogUrl() const { return catalogUrl_; }

  // Network failures throw FirmwareNetworkError, a broken document FirmwareFormatError.
  virtual QCoro::Task<FirmwareCatalog> fetchCatalog();
  // The verified image of a bin, from the cache or downloaded (at most the image cap). A CRC
  // other than the bin's throws FirmwareCrcError and caches nothing; a cached image is checked
  // again before it is served and dropped when it no longer matches.
  virtual QCoro::Task<QByteArray> fetchBin(FirmwareBin bin, FirmwareDownloadProgress onProgress = {});
  // Aborts running downloads (they fail with a cancelled FirmwareNetworkError).
  virtual void cancel();
  // Empties the cache and closes the HTTP client.
  virtual void dispose();

  bool isCached(const FirmwareBin& bin) const { return cache_.count({bin.binUrl, bin.binCrc}) > 0; }
  // Drops the image of this bin, so the next fetch downloads it (the flasher refused it).
  void forget(const FirmwareBin& bin) { cache_.erase({bin.binUrl, bin.binCrc}); }

 private:
  using CacheKey = std::pair<QString, std::uint32_t>;

  QString catalogUrl_;
  std::unique_ptr<IoFirmwareHttpClient> client_;
  std::map<CacheKey, QByteArray> cache_;
};

}  // namespace orbel
