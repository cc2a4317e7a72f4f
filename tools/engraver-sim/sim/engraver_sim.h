#pragma once

// The engraver simulator, in-process: a byte sink and source with a simulated clock.
//
//   EngraverSim sim(config);                 // powered up, in its start application
//   sim.write("$I\n");                        // bytes from the host
//   sim.advance(std::chrono::milliseconds(5)); // let simulated time pass
//   QByteArray reply = sim.takeOutput();       // bytes the engraver sent by now
//
// Or give it a sink (setOutputSink) that receives every chunk as it reaches the host. Nothing
// happens between calls: time moves only through advance, so tests run at unit speed and repeat
// exactly. The accessors show what a real machine would not: position, state, where the laser
// burnt, the lines received, the storage and every protocol violation by the host.

#include "sim/burn_segment.h"
#include "sim/flow_frames.h"
#include "sim/sim_config.h"
#include "sim/sim_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbel::sim {

class FlashDevice;
class GrblMachine;
class MakerEndpoint;

class EngraverSim {
 public:
  explicit EngraverSim(SimConfig config = {});
  ~EngraverSim();
  EngraverSim(const EngraverSim&) = delete;
  EngraverSim& operator=(const EngraverSim&) = delete;

  // Bytes the host writes. Without link pacing they arrive (and are acted on) at once.
  void write(QByteArrayView bytes);
  // Everything the engraver has sent by now and not yet taken (when no sink is set).
  QByteArray takeOutput();
  // Receives each chunk the moment it reaches the host; takeOutput then stays empty.
  void setOutputSink(std::function<void(const QByteArray&)> sink);

  // Lets simulated time pass, running motion, timers and the link.
  void advance(SimDuration dt);
  // Advances in steps of `step` until `done` holds or `limit` has passed; gives `done()`.
  bool advanceUntil(const std::function<bool()>& done, SimDuration limit,
                    SimDuration step = std::chrono::milliseconds(1));
  SimTime now() const;
  // Time until something happens by itself (motion, a timer, a byte on the wire); none when idle.
  std::optional<SimDuration> nextEventIn() const;

  const SimConfig& config() const;
  SimGrblState state() const;
  SimPoint position() const;
  const std::vector<BurnSegment>& burnMap() const;
  const std::vector<SimViolation>& violations() const;
  // The host's command lines as GRBL took them from its receive buffer, without line ends.
  const QList<QByteArray>& receivedLines() const;
  // The lines of stored jobs the board ran, without line ends.
  const QList<QByteArray>& jobLines() const;
  // The laser output right now, in S units (0 when off or not burning).
  double laserPower() const;
  int app() const;
  bool poweredOn() const;
  bool hungUp() const;
  // `length` bytes of the serial flash from `start`.
  QByteArray storage(std::int64_t start, std::int64_t length) const;
  // The offline-job status record as the board would report it now.
  flow::StatusRecord flowStatus() const;
  // How many DATA frames the drop fault has swallowed.
  std::uint64_t injectedDataDrops() const;
  // Pins the next status reports show ("Pn:"), for example "P" or "XY"; empty for none.
  void setPins(const QByteArray& pins);

  // The MCU flash and its update requests: what was written, accepted, and how often the board
  // restarted after a system image.
  const FlashDevice& flash() const;
  int restarts() const;

  // The GRBL side, for deeper checks.
  GrblMachine& grbl();
  MakerEndpoint& maker();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace orbel::sim
