#pragma once

// The USB side of a simulated board that restarts after its system image: the rig pulls the
// terminal when the board restarts and plugs the board in again under a new terminal, or not at
// all, or plugs in another engraver instead. `ports` is what a port scan finds.
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

#include "connection/device/device_timer.h"
#include "sim_pty_host.h"

namespace orbel::test {

// Real time, shortened fivefold: the restart and reconnection waits of seconds take a fraction,
// still well beyond the simulated board's restart (200 ms) on a loaded machine, so the host
// never finds the board before it went down.
class ScaledDeviceTimer : public DeviceTimer {
 public:
  explicit ScaledDeviceTimer(int divisor = 5) : divisor_(divisor) {}
  ListenerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override {
    return real_.after(delay / divisor_, std::move(callback));
  }
  std::chrono::milliseconds now() const override { return real_.now() * divisor_; }

 private:
  int divisor_;
  QtDeviceTimer real_;
};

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

 private:
  void poll() {
    const int restarts = board_.withSim([](sim::EngraverSim& s) { return s.restarts(); });
    if (restarts == restartsSeen_) return;
    restartsSeen_ = restarts;
    board_.hangUp();
    ports.clear();
    if (comeback_ == Comeback::newTerminal) {
      QTimer::singleShot(std::chrono::milliseconds(30), &watcher_, [this] { ports = {board_.open()}; });
    } else if (comeback_ == Comeback::otherBoard) {
      ports = {other_->open()};
    }
  }

  sim::SimPtyHost& board_;
  Comeback comeback_;
  sim::SimPtyHost* other_;
  QTimer watcher_;
  int restartsSeen_ = 0;
};

}  // namespace orbel::test
