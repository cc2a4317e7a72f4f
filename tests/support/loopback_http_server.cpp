/*
 * Accepts loopback connections and buffers each one's bytes until the blank line that ends the
 * request head. It then answers that single request from the route table and counts it by path. An
 * unknown path gets 404 with a short body. A stalling route leaves its socket open; sockets are
 * parented to the server object and deleted once they disconnect.
 */
#include "support/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace orbel::test {

namespace {

// Supplies only the reason phrase of the status line; unlisted codes get a generic word.
QByteArray reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
  // Port 0 lets the system pick a free port, which port() reads back.
  server_.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  server_.close();
}

QString LoopbackHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + path;
}

int LoopbackHttpServer::requestCount(const QString& path) const {
  const auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

void LoopbackHttpServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    // Shared with the lambda so the buffer lives as long as the connection, because a request head
    // may arrive over several reads.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
      received->append(socket->readAll());
      const qsizetype end = received->indexOf("\r\n\r\n");
      // Nothing is answered until the head is complete; any body bytes are never parsed.
      if (end < 0) return;
      const QByteArray head = received->left(end);
      received->clear();
      // One request per connection: later bytes are ignored.
      QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
      answer(socket, head);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  // Splits the request line on spaces into method, path and version; value(1) yields an empty path
  // for a malformed line instead of failing.
  const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
  const QString path = QString::fromLatin1(request.value(1));
  for (const QByteArray& line : lines.mid(1)) {
    // colon > 0 skips lines with nothing before the colon, and header names compare
    // case-insensitively.
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "user-agent")
      lastUserAgent_ = line.mid(colon + 1).trimmed();
  }
  // Counted before routing, so paths with no route and stalled ones are counted too.
  ++counts_[path];
  ++total_;

  const auto it = routes_.find(path);
  const Route route = it != routes_.end() ? it->second : Route{404, "not found"};
  QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
  if (!route.omitLength) {
    response +=
        "Content-Length: " + QByteArray::number(route.declaredLength.value_or(route.body.size())) + "\r\n";
  }
  if (!route.location.isEmpty()) response += "Location: " + route.location + "\r\n";
  response += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  if (route.stallAfter) {
    response += route.body.left(*route.stallAfter);
    socket->write(response);
    return;  // held open until the client gives up or the server goes
  }
  response += route.body;
  socket->write(response);
  // Closing after the full body is what ends a response sent without Content-Length.
  socket->disconnectFromHost();
}

}  // namespace orbel::test
