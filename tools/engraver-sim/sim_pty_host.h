#pragma once

// One simulated engraver served on pseudo-terminals from a thread of the test process. Unlike the
// engraver-sim program, the simulator outlives its terminal: `hangUp` pulls the cable (the host
// sees its port fail) and `open` plugs a fresh terminal into the same board, whose storage and
// offline-job session are just as they were, the way a real board keeps running through a
// reconnection.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/engraver_sim.h"

namespace orbel::sim {

class SimPtyHost {
 public:
  explicit SimPtyHost(SimConfig config = {});
  ~SimPtyHost();
  SimPtyHost(const SimPtyHost&) = delete;
  SimPtyHost& operator=(const SimPtyHost&) = delete;

  // A new terminal onto the board (hanging up the current one first); its path, empty when the
  // terminal could not be made.
  QString open();
  // Closes the terminal as a pulled cable would; the board keeps its state. Bytes on the wire
  // are lost.
  void hangUp();
  // Hangs up by itself once this many more bytes have come from the host; 0 = never.
  void hangUpAfterHostBytes(std::int64_t bytes);
  bool isOpen() const { return running_; }
  // Bytes the board wrote that wait in the terminal for the host to read; 0 when hung up. A
  // board that restarts after answering has its answer on the host's side of the cable first,
  // so whoever pulls the terminal for a restart waits for this to reach 0.
  std::int64_t unreadByHost() const;
  // How many hang-ups happened, asked for or injected.
  int hangUps() const { return hangUps_; }

  // Runs `f` on the board while the serving thread is held.
  template <typename F>
  auto withSim(F&& f) {
    std::lock_guard lock(mutex_);
    return f(*sim_);
  }

 private:
  void serve(int master);
  void stopThread();

  std::unique_ptr<EngraverSim> sim_;
  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> hangUpAfter_{0};
  std::atomic<int> hangUps_{0};
  int master_ = -1;
  QString path_;  // of the open terminal; used from the owning thread only
  std::chrono::steady_clock::time_point started_;
};

}  // namespace orbel::sim
