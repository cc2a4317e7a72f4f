#pragma once

#include "sim/flow_device.h"
#include "sim/grbl_machine.h"
#include "sim/sim_config.h"

#include "connection/protocol/ruva/ruva_frame.h"

#include <functional>
#include <optional>

namespace orbel::sim {

// The board's answers to the maker's binary frames: identification, information, application
// switching, power, bundle information and the offline-job flow. It decides which application runs,
// and so whether the GRBL machine is up.
class MakerEndpoint {
 public:
  struct Hooks {
    std::function<void(const RuvaFrame&)> send;
    // Runs `action` this much later in simulated time.
    std::function<void(SimDuration, std::function<void()>)> later;
    std::function<void(const QString&)> violation;
    std::function<SimTime()> now;
  };
  // Room for the flash protocol (ERASE 0x01, WRITE 0x02, SET APP 0x03 under command 0x30): a handler
  // that answers such frames. Without one they are reported as not simulated.
  using FlashHandler = std::function<void(const RuvaFrame&)>;

  MakerEndpoint(const SimConfig& config, GrblMachine& grbl, FlowDevice& flow, Hooks hooks);

  // The board comes up in its start application.
  void powerUp();
  // Every frame the splitter cut out.
  void handle(const RuvaFrame& frame, bool intact);
  // "$REC/Run": 0, or the GRBL error code.
  int startStoredJob();
  void setFlashHandler(FlashHandler handler) { flash_ = std::move(handler); }
  // A flashed application: its table row carries this version and check code from now on.
  void setAppEntry(const SimAppEntry& entry);
  // The board resets: GRBL stops and the start application comes up again.
  void restart();
  const std::vector<SimAppEntry>& apps() const { return apps_; }

  int app() const { return app_; }
  bool poweredOn() const { return poweredOn_; }
  flow::StatusRecord flowRecord() const;
  std::uint64_t droppedDataFrames() const { return injectedDrops_; }

  // Delays the board takes: a switch and power-on land this much after their frame.
  static constexpr SimDuration kSwitchDelay = std::chrono::milliseconds(100);
  static constexpr SimDuration kPowerDelay = std::chrono::milliseconds(50);

 private:
  void identify(const RuvaFrame& frame);
  void info(const RuvaFrame& frame);
  void control(const RuvaFrame& frame);
  void transfer(const RuvaFrame& frame, bool intact);
  void switchTo(int code);
  void startBusyJob();
  void sendInfo(std::uint8_t ver, const QByteArray& payload);
  void sendFlowStatus();
  QByteArray appTable() const;
  QByteArray extendedInfo() const;
  bool grblBusy() const;

  const SimConfig& config_;
  GrblMachine& grbl_;
  FlowDevice& flow_;
  Hooks hooks_;
  FlashHandler flash_;
  std::vector<SimAppEntry> apps_;
  int app_ = 0;
  bool poweredOn_ = false;
  int bundleChannel_ = 0;
  int bundleVersion_[3] = {0, 0, 0};
  std::uint64_t dataFrames_ = 0;
  std::uint64_t injectedDrops_ = 0;
  QByteArray busyJob_;  // the job already running at power-up (--busy-job)
};

}  // namespace orbel::sim
