#pragma once

#include <QString>
#include <chrono>
#include <cstddef>

namespace orbel::sim {

class EngraverSim;

// Keeps a file up to date with what the engraver did, for tests that run the simulator as a
// separate program: the host lines taken, the stored-job lines run, every burn, the state and
// the laser output now. The file is replaced whole (written beside it, then renamed), so a
// reader never sees half of it.
class SimRecord {
 public:
  explicit SimRecord(QString path) : path_(std::move(path)) {}

  // Writes when something changed since the last write and `minGap` has passed, or when forced.
  void update(const EngraverSim& sim, bool force = false);

  static constexpr std::chrono::milliseconds kMinGap{100};

 private:
  QString path_;
  std::chrono::steady_clock::time_point lastWrite_{};
  std::size_t signature_ = 0;
};

}  // namespace orbel::sim
