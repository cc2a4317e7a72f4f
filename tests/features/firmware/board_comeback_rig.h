#pragma once

// The USB side of a simulated board that restarts after its system image: the rig pulls the
// terminal when the board restarts (once the host has read what the board sent before) and plugs
// the board in again under a new terminal, or not at all, or plugs in another engraver instead.
// `ports` is what a port scan finds.
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "connection/device/device_timer.h"
#include "sim/flash_device.h"
#include "sim_pty_host.h"

namespace orbel::test {

// Real time, shortened fivefold, for the updater's restart and reconnection waits. With a gate,
// a wait also lasts until the gate opens: the rig keeps it shut while the simulated board still
// owes a restart, so how fast the machine runs never decides whether the host looks for the
// board before it went down.
class ScaledDeviceTimer : public DeviceTimer {
 public:
  explicit ScaledDeviceTimer(int divisor = 5, std::function<bool()> gate = {})
      : divisor_(divisor), gate_(std::move(gate)) {}
  ListenerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override {
    if (!gate_) return real_.after(delay / divisor_, std::move(callback));
    auto* timer = new QTimer(&owner_);
    const auto due = std::chrono::steady_clock::now() + delay / divisor_;
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, due, gate = gate_, callback = std::move(callback)] {
                       if (std::chrono::steady_clock::now() < due || !gate()) return;
                       timer->stop();
                       timer->deleteLater();
                       callback();
                     });
    timer->start(2);
    QPointer<QTimer> guard(timer);
    return ListenerHandle([guard] {
      if (guard && guard->isActive()) {
        guard->stop();
        guard->deleteLater();
      }
    });
  }
  std::chrono::milliseconds now() const override { return real_.now() * divisor_; }

 private:
  int divisor_;
  std::function<bool()> gate_;
  QtDeviceTimer real_;
  QObject owner_;
};

// This process's boards carry a serial number of their own. The updater reconnects to the
// board's last terminal first, and once the board hung up, a test running beside this one may
// get that very terminal for its own board: with the same serial number it would pass for ours.
inline QString ownSerial() {
  return QStringLiteral("T%1").arg(QCoreApplication::applicationPid() % 10000000, 7, 10, QLatin1Char('0'));
}

inline sim::SimConfig ownBoard() {
  sim::SimConfig config;
  config.serial = ownSerial();
  return config;
}

enum class Comeback { newTerminal, never, otherBoard };

class BoardComebackRig {
 public:
  BoardComebackRig(sim::SimPtyHost& board, Comeback comeback, sim::SimPtyHost* other = nullptr)
      : board_(board), comeback_(comeback), other_(other) {
    ports = {board_.open()};
    QObject::connect(&watcher_, &QTimer::timeout, &watcher_, [this] { poll(); });
    watcher_.start(2);
  }

  QStringList ports;

  // True when the board owes no restart and every restart has been played out: the terminal
  // pulled and, where the board comes back, plugged in again.
  bool settled() const {
    const int owed = board_.withSim([](sim::EngraverSim& s) {
      int systemImages = 0;
      for (const RuvaSetAppRequest& r : s.flash().accepted())
        systemImages += r.appCode == sim::app_code::system;
      return systemImages - s.restarts();
    });
    return owed == 0 && !unplugging_ && !replugging_;
  }

 private:
  void poll() {
    const int restarts = board_.withSim([](sim::EngraverSim& s) { return s.restarts(); });
    if (restarts != restartsSeen_) {
      restartsSeen_ = restarts;
      unplugging_ = true;
      unplugStarted_ = std::chrono::steady_clock::now();
    }
    if (!unplugging_) return;
    // What the board sent before it restarted is on the host's side of a real cable: the
    // terminal goes only when the host has read it (or has stopped reading for good).
    if (board_.unreadByHost() > 0 &&
        std::chrono::steady_clock::now() - unplugStarted_ < std::chrono::seconds(30)) {
      return;
    }
    unplugging_ = false;
    board_.hangUp();
    holdFreedTerminal();
    ports.clear();
    if (comeback_ == Comeback::newTerminal) {
      replugging_ = true;
      QTimer::singleShot(std::chrono::milliseconds(30), &watcher_, [this] {
        ports = {board_.open()};
        replugging_ = false;
      });
    } else if (comeback_ == Comeback::otherBoard) {
      ports = {other_->open()};
    }
  }

  // The terminal the board hung up is freed, and a test running beside this one could get it
  // for its own board, which the updater then tries first. Taking the lowest free terminal at
  // once keeps that name here; it is never unlocked, so opening it fails as opening a port that
  // went away does.
  void holdFreedTerminal() {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd >= 0) held_.push_back(fd);
  }

  sim::SimPtyHost& board_;
  Comeback comeback_;
  sim::SimPtyHost* other_;
  QTimer watcher_;
  int restartsSeen_ = 0;
  bool unplugging_ = false;
  bool replugging_ = false;
  std::chrono::steady_clock::time_point unplugStarted_;
  std::vector<int> held_;

 public:
  ~BoardComebackRig() {
    for (int fd : held_) ::close(fd);
  }
};

}  // namespace orbel::test
