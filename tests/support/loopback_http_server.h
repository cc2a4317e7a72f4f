#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <map>
#include <memory>
#include <optional>

#include "features/firmware/io_firmware_http_client.h"

namespace orbel::test {

// A small HTTP/1.1 server on 127.0.0.1 inside the test process, for the catalogue, image and
// installer downloads. Each path answers as configured; every answer closes its connection.
class LoopbackHttpServer : public QObject {
 public:
  struct Route {
    int status = 200;
    QByteArray body;
    // The Content-Length sent; the body's size when absent. May claim more than is sent.
    std::optional<qint64> declaredLength;
    // No Content-Length at all: the body ends when the connection closes.
    bool omitLength = false;
    // Send the headers and this many body bytes, then hold the connection open without a word.
    std::optional<qint64> stallAfter;
    // A Location header (for redirects).
    QByteArray location;
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer() override;

  // The port, after listening on 127.0.0.1 (chosen by the system).
  quint16 port() const { return server_.serverPort(); }
  // "http://127.0.0.1:" + port + path
  QString url(const QString& path) const;

  // A download client that may reach this server: plain HTTP to loopback is allowed for it.
  static std::unique_ptr<IoFirmwareHttpClient> client(IoFirmwareHttpClient::Options options = {}) {
    options.allowLoopbackHttp = true;
    return std::make_unique<IoFirmwareHttpClient>(std::move(options));
  }

  void serve(const QString& path, Route route) { routes_[path] = std::move(route); }
  void serve(const QString& path, const QByteArray& body) { serve(path, Route{200, body}); }

  // Requests seen for a path (whatever their answer).
  int requestCount(const QString& path) const;
  int totalRequests() const { return total_; }
  // The User-Agent header of the last request.
  const QByteArray& lastUserAgent() const { return lastUserAgent_; }

 private:
  void accept();
  void answer(class QTcpSocket* socket, const QByteArray& head);

  QTcpServer server_;
  std::map<QString, Route> routes_;
  std::map<QString, int> counts_;
  int total_ = 0;
  QByteArray lastUserAgent_;
};

}  // namespace orbel::test
