#pragma once

#include "sim/sim_types.h"

#include "connection/protocol/ruva/ruva_frame.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace orbel::sim {

// The board's side of the shared byte stream: maker frames (0xFF, 0xAA or 0xAB, length ...) are cut
// out and checked, every other byte goes on to GRBL. Offline-job DATA frames must carry the CRC
// tail, all other frames the fixed 0x55.
class FrameSplitter {
 public:
  struct Hooks {
    std::function<void(std::uint8_t)> text;
    // `intact` is false for a DATA frame whose CRC tail does not match (it still counts as received).
    std::function<void(const RuvaFrame&, bool intact)> frame;
    std::function<void(const QString&)> violation;
  };

  explicit FrameSplitter(Hooks hooks) : hooks_(std::move(hooks)) {}

  void feed(std::uint8_t byte, SimTime now);
  // A frame left half-way is given up after this much silence.
  static constexpr SimDuration kFrameTimeout = std::chrono::milliseconds(200);
  void expire(SimTime now);
  std::optional<SimTime> deadline() const;

 private:
  void finish();
  void reset();

  Hooks hooks_;
  bool inFrame_ = false;
  int expected_ = 0;
  QByteArray frame_;
  SimTime lastByte_{0};
};

}  // namespace orbel::sim
