/*
 * Fetches the catalogue and the images through the HTTP client, logging each step, and checks
 * every image against the CRC its catalogue entry names before handing it out. The cache maps
 * (address, CRC) to bytes. A successful download removes every entry under the same address before
 * inserting its own, so at most one image per address is kept. A null client passed to the
 * constructor is replaced by a default one.
 */
#include "features/firmware/firmware_repository.h"

#include "features/firmware/firmware_error_text.h"

#include <QStringList>

#include "connection/protocol/ruva/ruva_crc.h"
#include "core/logging/app_logger.h"

#ifndef ORBEL_UPDATE_CATALOG_URL
#error "ORBEL_UPDATE_CATALOG_URL is set by the build"
#endif

namespace orbel {

namespace {}  // namespace

QString FirmwareRepository::defaultCatalogUrl() {
  return QStringLiteral(ORBEL_UPDATE_CATALOG_URL);
}

FirmwareRepository::FirmwareRepository(QString catalogUrl, std::unique_ptr<IoFirmwareHttpClient> client)
    : catalogUrl_(std::move(catalogUrl)),
      client_(client ? std::move(client) : std::make_unique<IoFirmwareHttpClient>()) {}

FirmwareRepository::~FirmwareRepository() = default;

QCoro::Task<FirmwareCatalog> FirmwareRepository::fetchCatalog() {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[固件] 取远端配置 ") + catalogUrl_);
  // The catalogue text is capped at the client's catalogue limit; parse errors propagate from
  // FirmwareCatalog::parse.
  const QString text = co_await client_->fetchText(catalogUrl_, IoFirmwareHttpClient::kCatalogMaxBytes);
  FirmwareCatalog catalog = FirmwareCatalog::parse(text);
  QStringList displays;
  for (const FirmwareBundle& bundle : catalog.bundles) displays << bundle.display();
  log.info(QStringLiteral("[固件] 配置里有 ") + QString::number(catalog.bundles.size()) +
           QStringLiteral(" 个可用固件包：") + displays.join(QStringLiteral(", ")));
  co_return catalog;
}

QCoro::Task<QByteArray> FirmwareRepository::fetchBin(FirmwareBin bin, FirmwareDownloadProgress onProgress) {
  AppLogger& log = AppLogger::instance();
  const QString name = ruvaAppName(bin.app);
  // A cache hit is checked again before it is served, so bytes that no longer match their CRC are
  // never returned.
  if (const auto it = cache_.find({bin.binUrl, bin.binCrc}); it != cache_.end()) {
    if (ruvaCrc32(it->second) == bin.binCrc) {
      log.info(QStringLiteral("[固件] 用缓存的 ") + name + QStringLiteral(" 固件（") +
               QString::number(it->second.size()) + QStringLiteral(" 字节）"));
      co_return it->second;
    }
    // Never serve an image that no longer passes its check; fetch it again.
    cache_.erase(it);
  }
  log.info(QStringLiteral("[固件] 下载 ") + name + QLatin1Char(' ') + bin.fwVersion.toString());
  QByteArray bytes =
      co_await client_->fetchBytes(bin.binUrl, std::move(onProgress), IoFirmwareHttpClient::kImageMaxBytes);
  const std::uint32_t actual = ruvaCrc32(bytes);
  // It throws before the cache is touched, so any earlier image cached under this address stays.
  if (actual != bin.binCrc) {
    log.error(QStringLiteral("[固件] ") + name + QStringLiteral(" 固件校验失败：期望 0x") +
              upperHex(bin.binCrc) + QStringLiteral("，实际 0x") + upperHex(actual));
    throw FirmwareCrcError(bin.binCrc, actual);
  }
  log.info(QStringLiteral("[固件] ") + name + QStringLiteral(" 固件校验通过，") +
           QString::number(bytes.size()) + QStringLiteral(" 字节"));
  // One image an address: an older one published there is of no more use.
  std::erase_if(cache_, [&](const auto& entry) { return entry.first.first == bin.binUrl; });
  cache_.insert_or_assign({bin.binUrl, bin.binCrc}, bytes);
  co_return bytes;
}

void FirmwareRepository::cancel() {
  client_->cancel();
}

// The cache is cleared before the client is closed; cancel, by contrast, only aborts transfers and
// keeps the cache.
void FirmwareRepository::dispose() {
  cache_.clear();
  client_->close();
}

}  // namespace orbel
