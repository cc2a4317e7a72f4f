#include "core/instance/single_instance.h"

#include <QCoro/QCoroLocalSocket>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace orbel {

namespace {

// How long a connected start may take to send its message before it is dropped.
constexpr std::chrono::seconds kServeTimeout{5};

const QByteArray kAccepted = QByteArrayLiteral("ok\n");

// Whether a program listens on the channel. The connection completes in the kernel, so this
// holds even when the listener is busy; a leftover socket refuses at once.
bool answers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.state() == QLocalSocket::ConnectingState) probe.waitForConnected(1000);
  const bool connected = probe.state() == QLocalSocket::ConnectedState;
  probe.abort();
  return connected;
}

}  // namespace

QString SingleInstance::serverNameFor(const QString& dataDir) {
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(dataDir).toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("ruva-orbel-") + QString::fromLatin1(digest.left(24));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QByteArray SingleInstance::encode(const QStringList& files) {
  nlohmann::json list = nlohmann::json::array();
  for (const QString& file : files) list.push_back(file.toStdString());
  const nlohmann::json message{{"open", list}};
  return QByteArray::fromStdString(message.dump()) + '\n';
}

std::optional<QStringList> SingleInstance::decode(const QByteArray& message) {
  if (message.size() > kMaxMessageBytes || !message.endsWith('\n')) return std::nullopt;
  const nlohmann::json parsed = nlohmann::json::parse(
      message.constData(), message.constData() + message.size() - 1, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || parsed.size() != 1 || !parsed.contains("open")) return std::nullopt;
  const nlohmann::json& list = parsed["open"];
  if (!list.is_array() || qsizetype(list.size()) > kMaxFiles) return std::nullopt;
  QStringList files;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_string()) return std::nullopt;
    const QString path = QString::fromStdString(entry.get<std::string>());
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) return std::nullopt;
    files << path;
  }
  return files;
}

QCoro::Task<bool> SingleInstance::handOff(QStringList files, std::chrono::milliseconds timeout) {
  QLocalSocket socket;
  // Refused or missing is known at once; only a busy listener makes the connection wait.
  socket.connectToServer(name_);
  if (socket.state() == QLocalSocket::ConnectingState) co_await qCoro(socket).waitForConnected(timeout);
  if (socket.state() != QLocalSocket::ConnectedState) co_return false;
  socket.write(encode(files));
  QByteArray reply;
  while (!reply.contains('\n') && reply.size() < kAccepted.size()) {
    const QByteArray part = co_await qCoro(socket).read(kAccepted.size() - reply.size(), timeout);
    if (part.isEmpty()) co_return false;
    reply += part;
  }
  co_return reply == kAccepted;
}

bool SingleInstance::listen() {
  if (server_) return true;
  // Checked first: listening with an access option replaces whatever socket file is there.
  if (answers(name_)) return false;
  // Nobody answers: what is left there is a crashed program's leftover.
  QLocalServer::removeServer(name_);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name_)) {
    delete server;
    return false;
  }
  server_ = server;
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return true;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
}

void SingleInstance::serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  // A start that connects and says nothing is not waited for.
  QTimer::singleShot(kServeTimeout, socket, [socket] { socket->abort(); });
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
    *buffer += socket->readAll();
    const qsizetype end = buffer->indexOf('\n');
    if (end < 0) {
      if (buffer->size() > kMaxMessageBytes) socket->abort();
      return;
    }
    const std::optional<QStringList> files = decode(buffer->left(end + 1));
    if (!files) {
      socket->abort();
      return;
    }
    socket->write(kAccepted);
    socket->disconnectFromServer();
    Q_EMIT filesReceived(*files);
  });
}

}  // namespace orbel
