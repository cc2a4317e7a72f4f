/*
 * Wraps another ITransport and passes everything through it. Each sent and each received chunk is
 * logged at debug level as escaped text tagged with the inner kind and direction. State changes
 * are forwarded unchanged, and disconnect is delegated. The wrapper shares ownership of the inner
 * transport.
 */
#include "connection/transport/logging_transport.h"

#include "core/logging/app_logger.h"

namespace orbel {

namespace {
void logChunk(TransportKind kind, const char* direction, QByteArrayView bytes) {
  AppLogger& log = AppLogger::instance();
  // Escaping every chunk costs more than the link carries; only when the line is kept.
  if (!log.isEnabled(LogLevel::debug)) return;
  log.debug(QLatin1Char('[') + toString(kind) + QStringLiteral("] ") + QLatin1String(direction) +
            QStringLiteral(" \"") + LoggingTransport::escapeBytes(bytes) + QLatin1Char('"'));
}
}  // namespace

LoggingTransport::LoggingTransport(std::shared_ptr<ITransport> inner, QObject* parent)
    : ITransport(parent), inner_(std::move(inner)) {
  // The connection's context is this wrapper, so forwarding stops once the wrapper is destroyed.
  QObject::connect(inner_.get(), &ITransport::incoming, this, [this](const QByteArray& chunk) {
    logChunk(inner_->kind(), "RX", chunk);
    Q_EMIT incoming(chunk);
  });
  // Signal-to-signal connection: every inner state change is re-emitted as is.
  QObject::connect(inner_.get(), &ITransport::stateChanges, this, &ITransport::stateChanges);
}

LoggingTransport::~LoggingTransport() = default;

void LoggingTransport::send(const QByteArray& bytes) {
  // Logged before the inner send, so a send that throws still leaves its TX line.
  logChunk(inner_->kind(), "TX", bytes);
  inner_->send(bytes);
}

QCoro::Task<void> LoggingTransport::disconnect() {
  // Hold the inner transport for the whole wait, even if this wrapper goes first.
  std::shared_ptr<ITransport> inner = inner_;
  co_await inner->disconnect();
}

// \n and \r become escapes, bytes from 0x20 to 0x7E stay as they are, and any other byte becomes
// \x plus two lowercase hex digits. Quotes and backslashes pass unescaped. Example: bytes 0x01, A,
// newline become \x01A\n.
QString LoggingTransport::escapeBytes(QByteArrayView bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  QString out;
  out.reserve(bytes.size());
  for (const char raw : bytes) {
    const auto b = static_cast<unsigned char>(raw);
    if (b == '\n') {
      out.append(QStringLiteral("\\n"));
    } else if (b == '\r') {
      out.append(QStringLiteral("\\r"));
    } else if (b >= 0x20 && b <= 0x7E) {
      out.append(QLatin1Char(static_cast<char>(b)));
    } else {
      out.append(QStringLiteral("\\x"));
      out.append(QLatin1Char(kHex[b >> 4]));
      out.append(QLatin1Char(kHex[b & 0x0F]));
    }
  }
  return out;
}

}  // namespace orbel
