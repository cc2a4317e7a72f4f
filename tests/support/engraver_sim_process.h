#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace orbel::test {

// The engraver-sim program running as a child process, serving one simulated engraver on a
// pseudo-terminal. Tests connect the real serial transport to `path()` (or to `linkPath()`,
// which stays the same across restarts). The process is killed when the object goes.
class EngraverSimProcess {
 public:
  // `program` defaults to the engraver-sim binary of this build.
  explicit EngraverSimProcess(QString program = defaultProgram());
  ~EngraverSimProcess();
  EngraverSimProcess(const EngraverSimProcess&) = delete;
  EngraverSimProcess& operator=(const EngraverSimProcess&) = delete;

  // Starts the simulator with these switches ("--pty" is added) and waits for the terminal's
  // path, which it gives; empty when the program did not come up (see `standardError()`).
  // A running simulator is killed first.
  QString start(const QStringList& arguments = {});
  // Starts it again with the arguments of the last `start`.
  QString restart();
  // Kills the process at once (as a pulled cable would look to the host) and waits for its end.
  void kill();
  bool isRunning() const;

  // The pseudo-terminal of the running process; empty when none.
  QString path() const { return path_; }
  // A symbolic link that points at the current terminal; the same name across restarts.
  QString linkPath() const;
  // Everything the program wrote to standard error so far (its protocol-violation reports).
  QByteArray standardError();

  static QString defaultProgram();

 private:
  QString program_;
  QStringList arguments_;
  QProcess process_;
  QString path_;
  QByteArray stderr_;
  QTemporaryDir linkDir_;
};

}  // namespace orbel::test
