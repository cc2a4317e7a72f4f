#include "features/firmware/io_firmware_http_client.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <map>

namespace orbel {

namespace {

// Told once when a transfer has ended, however it ended. Owned by the waiting coroutine, so
// the sender it waits on lives as long as the wait.
class TransferDone : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void done();
};

// This machine, by name or address: a catalogue host must not reach services that listen only
// locally. A name that resolves to a loopback address elsewhere is not caught here; the
// certificate check still requires a certificate for that name.
bool isLocalHost(const QString& host) {
  QString name = host.toLower();
  while (name.endsWith(QLatin1Char('.'))) name.chop(1);
  if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))) return true;
  const QHostAddress address(name);
  if (address.protocol() == QAbstractSocket::UnknownNetworkLayerProtocol) return false;  // a name
  const auto local = [](const QHostAddress& a) {
    return a.isLoopback() || a == QHostAddress(QHostAddress::AnyIPv4) ||
           a == QHostAddress(QHostAddress::AnyIPv6);
  };
  if (local(address)) return true;
  // An IPv4 address written inside IPv6 (::ffff:127.0.0.1) is that IPv4 address.
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  return mapped && address.protocol() == QAbstractSocket::IPv6Protocol && local(QHostAddress(v4));
}

QString seconds(std::chrono::milliseconds duration) {
  return QString::number(static_cast<double>(duration.count()) / 1000.0);
}

}  // namespace

struct IoFirmwareHttpClient::Cancellers {
  std::map<quint64, std::function<void()>> hooks;
  quint64 nextId = 0;
};

struct IoFirmwareHttpClient::Sink {
  virtual ~Sink() = default;
  // False when the chunk could not be stored; error() says why.
  virtual bool write(const QByteArray& chunk) = 0;
  virtual QString error() const { return {}; }
};

struct IoFirmwareHttpClient::MemorySink : Sink {
  QByteArray data;
  bool write(const QByteArray& chunk) override {
    data.append(chunk);
    return true;
  }
};

struct IoFirmwareHttpClient::FileSink : Sink {
  QFile file;
  explicit FileSink(const QString& path) : file(path) {}
  bool write(const QByteArray& chunk) override { return file.write(chunk) == chunk.size(); }
  QString error() const override { return file.errorString(); }
};

IoFirmwareHttpClient::IoFirmwareHttpClient() : IoFirmwareHttpClient(Options{}) {}

IoFirmwareHttpClient::IoFirmwareHttpClient(Options options)
    : options_(std::move(options)), cancellers_(std::make_shared<Cancellers>()) {
  if (!options_.timerFactory) {
    options_.timerFactory = [] { return std::make_unique<QtOneShotTimer>(); };
  }
}

IoFirmwareHttpClient::~IoFirmwareHttpClient() {
  // Running transfers end now; they resume later without touching this client.
  cancel();
}

bool IoFirmwareHttpClient::isAllowedUrl(const QUrl& url, bool allowLoopbackHttp) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  const bool local = isLocalHost(url.host());
  if (scheme == QLatin1String("https")) return !local;
  return allowLoopbackHttp && scheme == QLatin1String("http") && local;
}

bool IoFirmwareHttpClient::acceptsRedirect(const QUrl& from, const QUrl& to, bool allowLoopbackHttp) {
  if (!isAllowedUrl(to, allowLoopbackHttp)) return false;
  return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0);
}

QNetworkAccessManager& IoFirmwareHttpClient::manager() {
  if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
  return *manager_;
}

void IoFirmwareHttpClient::cancel() {
  // Copied: a hook ends its transfer, which unregisters it.
  const auto hooks = cancellers_->hooks;
  for (const auto& entry : hooks) entry.second();
}

void IoFirmwareHttpClient::close() {
  cancel();
  if (manager_) manager_->clearConnectionCache();
}

QCoro::Task<QString> IoFirmwareHttpClient::fetchText(QString url, qint64 maxBytes) {
  MemorySink sink;
  co_await transfer(url, sink, {}, maxBytes);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(sink.data);
  if (decoder.hasError()) {
    throw FirmwareNetworkError(url, QStringLiteral("响应不是有效的 UTF-8 文本"),
                               FirmwareNetworkFailure::encoding);
  }
  co_return text;
}

QCoro::Task<QByteArray> IoFirmwareHttpClient::fetchBytes(QString url, FirmwareDownloadProgress onProgress,
                                                         qint64 maxBytes) {
  MemorySink sink;
  co_await transfer(url, sink, std::move(onProgress), maxBytes);
  co_return std::move(sink.data);
}

QCoro::Task<void> IoFirmwareHttpClient::fetchToFile(QString url, QString path,
                                                    FirmwareDownloadProgress onProgress, qint64 maxBytes) {
  FileSink sink(path);
  // A new file only: never write through a name someone else placed there first.
  if (!sink.file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw FirmwareNetworkError(url,
                               QStringLiteral("无法创建文件 ") + path + QStringLiteral("：") + sink.error(),
                               FirmwareNetworkFailure::file);
  }
  std::exception_ptr failure;
  try {
    co_await transfer(url, sink, std::move(onProgress), maxBytes);
    if (!sink.file.flush()) {
      throw FirmwareNetworkError(url, QStringLiteral("写入文件失败：") + sink.error(),
                                 FirmwareNetworkFailure::file);
    }
    sink.file.close();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    sink.file.close();
    QFile::remove(path);
    std::rethrow_exception(failure);
  }
}

QCoro::Task<void> IoFirmwareHttpClient::transfer(QString url, Sink& sink, FirmwareDownloadProgress onProgress,
                                                 qint64 maxBytes) {
  const QUrl target(url, QUrl::StrictMode);
  if (!isAllowedUrl(target, options_.allowLoopbackHttp)) {
    throw FirmwareNetworkError(url, QStringLiteral("只接受 HTTPS 地址"), FirmwareNetworkFailure::insecure);
  }
  QNetworkRequest request(target);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("RuvaControl"));
  // The body as sent: its length is then the announced one, and caps count what is stored.
  request.setRawHeader("Accept-Encoding", "identity");
  // Every redirect target must pass the same address rule as the first address.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);

  // Everything the handlers below touch lives in this frame or is shared with it.
  const std::shared_ptr<Cancellers> cancellers = cancellers_;
  const std::chrono::milliseconds idleTimeout = options_.idleTimeout;
  const bool allowLoopbackHttp = options_.allowLoopbackHttp;
  QUrl current = target;
  QPointer<QNetworkReply> reply = manager().get(request);
  auto done = std::make_unique<TransferDone>();
  std::unique_ptr<OneShotTimer> timer = options_.timerFactory();
  std::optional<FirmwareNetworkError> failure;
  bool finished = false;
  qint64 received = 0;

  // The abort is queued: aborting from inside the reply's own signals makes it report twice.
  const auto fail = [&](FirmwareNetworkError error) {
    if (failure) return;
    failure = std::move(error);
    QMetaObject::invokeMethod(
        done.get(),
        [&] {
          if (reply && !reply->isFinished()) reply->abort();
        },
        Qt::QueuedConnection);
  };
  const auto announcedTotal = [&]() -> std::optional<qint64> {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) return std::nullopt;
    return length.toLongLong();
  };
  const auto statusCode = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
  const auto restartIdle = [&] {
    timer->start(idleTimeout, [&] {
      fail(FirmwareNetworkError(
          url, QStringLiteral("下载停滞超过 ") + seconds(idleTimeout) + QStringLiteral(" 秒"),
          FirmwareNetworkFailure::timeout));
    });
  };

  const quint64 hookId = cancellers->nextId++;
  cancellers->hooks.emplace(hookId, [&] {
    fail(FirmwareNetworkError(url, QStringLiteral("下载已取消"), FirmwareNetworkFailure::cancelled));
  });

  const std::chrono::milliseconds connectTimeout = options_.connectTimeout;
  timer->start(connectTimeout, [&] {
    fail(FirmwareNetworkError(
        url, QStringLiteral("连接超时（") + seconds(connectTimeout) + QStringLiteral(" 秒）"),
        FirmwareNetworkFailure::timeout));
  });

  QObject::connect(reply, &QNetworkReply::requestSent, done.get(), [&] { restartIdle(); });
  QObject::connect(reply, &QNetworkReply::redirected, done.get(), [&](const QUrl& next) {
    // Judged from the address the reply is at now, which may already be a redirect's.
    if (acceptsRedirect(current, next, allowLoopbackHttp)) {
      current = next;
      Q_EMIT reply->redirectAllowed();
    } else {
      fail(FirmwareNetworkError(url, QStringLiteral("重定向到不允许的地址 ") + next.toString(),
                                FirmwareNetworkFailure::insecure));
    }
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, done.get(), [&] {
    const int status = statusCode();
    if (status == 0 || (status >= 300 && status < 400)) return;  // a redirect is judged above
    if (status != 200) {
      fail(FirmwareNetworkError(url, QStringLiteral("HTTP ") + QString::number(status),
                                FirmwareNetworkFailure::status));
      return;
    }
    if (const auto total = announcedTotal(); total && *total > maxBytes) {
      fail(FirmwareNetworkError(url,
                                QStringLiteral("声明的大小 ") + QString::number(*total) +
                                    QStringLiteral(" 字节超过上限 ") + QString::number(maxBytes) +
                                    QStringLiteral(" 字节"),
                                FirmwareNetworkFailure::tooLarge));
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, done.get(), [&] {
    if (failure || statusCode() != 200) return;
    restartIdle();
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (received > maxBytes) {
      fail(FirmwareNetworkError(
          url, QStringLiteral("数据超过上限 ") + QString::number(maxBytes) + QStringLiteral(" 字节"),
          FirmwareNetworkFailure::tooLarge));
      return;
    }
    if (!sink.write(chunk)) {
      fail(FirmwareNetworkError(url, QStringLiteral("写入文件失败：") + sink.error(),
                                FirmwareNetworkFailure::file));
      return;
    }
    if (onProgress) {
      try {
        onProgress(received, announcedTotal());
      } catch (...) {
        fail(FirmwareNetworkError(url, QStringLiteral("进度回调失败")));
      }
    }
  });
  const auto end = [&] {
    if (finished) return;
    finished = true;
    timer->stop();
    Q_EMIT done->done();
  };
  QObject::connect(reply, &QNetworkReply::finished, done.get(), end);
  // The manager going away takes its replies with it.
  QObject::connect(reply, &QObject::destroyed, done.get(), [&] {
    if (!failure) failure = FirmwareNetworkError(url, QStringLiteral("连接已关闭"));
    end();
  });

  if (!finished) co_await qCoro(done.get(), &TransferDone::done);

  cancellers->hooks.erase(hookId);
  timer->stop();
  if (reply) {
    reply->disconnect(done.get());
    // The last bytes may come with the end of the transfer.
    if (!failure && reply->bytesAvailable() > 0 && statusCode() == 200) {
      const QByteArray chunk = reply->readAll();
      received += chunk.size();
      if (received > maxBytes) {
        failure = FirmwareNetworkError(
            url, QStringLiteral("数据超过上限 ") + QString::number(maxBytes) + QStringLiteral(" 字节"),
            FirmwareNetworkFailure::tooLarge);
      } else if (!sink.write(chunk)) {
        failure = FirmwareNetworkError(url, QStringLiteral("写入文件失败：") + sink.error(),
                                       FirmwareNetworkFailure::file);
      } else if (onProgress) {
        onProgress(received, announcedTotal());
      }
    }
    if (!failure) {
      const int status = statusCode();
      if (reply->error() != QNetworkReply::NoError && (status == 0 || status == 200)) {
        failure = FirmwareNetworkError(url, reply->errorString());
      } else if (status != 200) {
        failure = FirmwareNetworkError(url, QStringLiteral("HTTP ") + QString::number(status),
                                       FirmwareNetworkFailure::status);
      } else if (const auto total = announcedTotal(); total && *total != received) {
        // A connection closed early can end without an error of its own.
        failure = FirmwareNetworkError(url, QStringLiteral("数据不完整：收到 ") + QString::number(received) +
                                                QStringLiteral(" / ") + QString::number(*total) +
                                                QStringLiteral(" 字节"));
      }
    }
    reply->deleteLater();
  } else if (!failure) {
    failure = FirmwareNetworkError(url, QStringLiteral("连接已关闭"));
  }
  if (failure) throw *failure;
}

}  // namespace orbel

#include "io_firmware_http_client.moc"
