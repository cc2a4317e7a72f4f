#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/one_shot_timer.h"
#include "features/firmware/io_firmware_http_client_error.h"

class QNetworkAccessManager;

namespace orbel {

// Called after each received chunk: bytes so far, and the announced total when there is one.
using FirmwareDownloadProgress = std::function<void(qint64 received, std::optional<qint64> total)>;

// The small HTTP reader both update features use: GET with the user agent "RuvaControl",
// status 200 only, HTTPS only and never to this machine, for the first address and every
// redirect (certificates are checked),
// a connect time-out, an idle time-out while the body arrives, a size cap per kind of download,
// and cancellation. Every failure is a FirmwareNetworkError.
class IoFirmwareHttpClient {
 public:
  static constexpr qint64 kCatalogMaxBytes = qint64{4} << 20;
  static constexpr qint64 kImageMaxBytes = qint64{16} << 20;
  static constexpr qint64 kInstallerMaxBytes = qint64{512} << 20;

  struct Options {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds idleTimeout{30'000};
    // Makes the timer of each transfer; a QtOneShotTimer when empty. Tests fire it by hand.
    std::function<std::unique_ptr<OneShotTimer>()> timerFactory;
    // Plain HTTP to a loopback address, for tests against a server in the test process. Only
    // code can set it: no setting or file reaches it.
    bool allowLoopbackHttp = false;
  };

  IoFirmwareHttpClient();
  explicit IoFirmwareHttpClient(Options options);
  virtual ~IoFirmwareHttpClient();
  IoFirmwareHttpClient(const IoFirmwareHttpClient&) = delete;
  IoFirmwareHttpClient& operator=(const IoFirmwareHttpClient&) = delete;

  // The body as strict UTF-8 text.
  virtual QCoro::Task<QString> fetchText(QString url, qint64 maxBytes = kCatalogMaxBytes);
  // The body as bytes, held in memory.
  virtual QCoro::Task<QByteArray> fetchBytes(QString url, FirmwareDownloadProgress onProgress = {},
                                             qint64 maxBytes = kImageMaxBytes);
  // The body streamed into a new file at path, flushed; on any failure the file is removed.
  virtual QCoro::Task<void> fetchToFile(QString url, QString path, FirmwareDownloadProgress onProgress = {},
                                        qint64 maxBytes = kInstallerMaxBytes);

  // Aborts the running transfers: they fail with a cancelled FirmwareNetworkError.
  void cancel();
  // Cancels, then closes the connection pool (made again on next use).
  void close();

  // HTTPS to anywhere but this machine (loopback, unspecified and "localhost" names are
  // refused even over HTTPS). With allowLoopbackHttp, also plain HTTP to a loopback address.
  static bool isAllowedUrl(const QUrl& url, bool allowLoopbackHttp = false);
  // Whether a redirect from `from` to `to` may be followed: the target passes the same rule as
  // a first address, and HTTPS never falls back to plain HTTP.
  static bool acceptsRedirect(const QUrl& from, const QUrl& to, bool allowLoopbackHttp = false);

 private:
  struct Sink;
  struct MemorySink;
  struct FileSink;
  QCoro::Task<void> transfer(QString url, Sink& sink, FirmwareDownloadProgress onProgress, qint64 maxBytes);
  QNetworkAccessManager& manager();

  Options options_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  // The cancel hooks of the running transfers. Shared, so a transfer that resumes after the
  // client is gone never touches it.
  struct Cancellers;
  std::shared_ptr<Cancellers> cancellers_;
};

}  // namespace orbel
