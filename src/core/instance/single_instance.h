#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace orbel {

// One program per user and data folder. A start that finds the program already running hands it
// the files named on its command line and ends; the running one brings its window forward and
// opens them. Both share the settings, the log and the serial ports, so two would only fight.
// The channel is a local socket only its user may open; what arrives on it is checked like any
// outside input.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxMessageBytes = 256 * 1024;
  static constexpr qsizetype kMaxFiles = 256;

  // The channel's name for a data folder: a test with a folder of its own never reaches the
  // program the user is running.
  static QString serverNameFor(const QString& dataDir);

  explicit SingleInstance(QString serverName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Hands the files (absolute paths) to a running program; true once it has taken them. False
  // at once when none runs, or after the timeout when one does not answer.
  QCoro::Task<bool> handOff(QStringList files, std::chrono::milliseconds timeout = std::chrono::seconds(3));

  // Answers later starts from now on; false when another program holds the channel. A channel
  // left behind by a program that crashed is taken over.
  bool listen();

  // One message: a JSON object {"open": [paths]} and a line feed. decode() refuses anything
  // else: not that shape, a path that is not absolute, too many files.
  static QByteArray encode(const QStringList& files);
  static std::optional<QStringList> decode(const QByteArray& message);

 Q_SIGNALS:
  // Another start's files, none when it only asked for the window.
  void filesReceived(const QStringList& files);

 private:
  void accept();
  void serve(QLocalSocket* socket);

  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace orbel
