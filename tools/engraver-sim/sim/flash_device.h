#pragma once

#include "sim/sim_config.h"
#include "sim/sim_types.h"

#include "connection/protocol/ruva/flash_frames.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace orbel::sim {

// The board's update side: the MCU flash and the ERASE, WRITE and SET APP requests its system
// application answers. ERASE fills a range with 0xFF; WRITE programs 256 bytes into erased flash
// and is never answered; SET APP checks the written range against the check code and, when it
// holds, records the application in the table. After the system image is set usable the board
// restarts. A host that writes outside the flash, over unerased bytes, or while the system
// application is not running is recorded as a violation.
class FlashDevice {
 public:
  struct Hooks {
    std::function<void(const RuvaFrame&)> send;
    std::function<void(SimDuration, std::function<void()>)> later;
    std::function<void(const QString&)> violation;
    // The application running now.
    std::function<int()> app;
    // SET APP succeeded: the table row for `code` now carries this version and check code.
    std::function<void(int code, int major, int minor, int patch, std::uint32_t info)> setApp;
    // The board resets itself.
    std::function<void()> restart;
  };

  // Result codes the board answers with.
  static constexpr int kOk = 0;
  static constexpr int kNotInSystem = -1;
  static constexpr int kOutOfRange = -2;
  static constexpr int kCheckMismatch = -3;
  static constexpr int kUnknownApp = -4;

  // How long the board works on a request, and how long after the system image it resets.
  static constexpr SimDuration kEraseTime = std::chrono::milliseconds(20);
  static constexpr SimDuration kRestartDelay = std::chrono::milliseconds(200);

  FlashDevice(const SimConfig& config, Hooks hooks);

  void handle(const RuvaFrame& frame);

  // The check code this board computes for an image in its flash (not its CRC, so a host that
  // mixes the two up fails).
  static std::uint32_t checkCodeOf(QByteArrayView image);

  // `length` bytes of the MCU flash from `address` (0xFF outside).
  QByteArray contents(std::uint32_t address, std::uint32_t length) const;
  struct Counts {
    int erases = 0;
    int writes = 0;
    int setApps = 0;
    int restarts = 0;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() const { return counts_; }
  // Every SET APP the board accepted, in order.
  const std::vector<RuvaSetAppRequest>& accepted() const { return accepted_; }

 private:
  void erase(const RuvaFlashErase& request);
  void write(const RuvaFlashWrite& request);
  void setApp(const RuvaSetAppRequest& request);
  bool inFlash(std::uint64_t address, std::uint64_t length) const;
  void answer(std::uint8_t op, int result, SimDuration after);

  const SimConfig& config_;
  Hooks hooks_;
  QByteArray flash_;
  Counts counts_;
  std::vector<RuvaSetAppRequest> accepted_;
};

}  // namespace orbel::sim
