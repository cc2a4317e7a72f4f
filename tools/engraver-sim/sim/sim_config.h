#pragma once

#include "sim/sim_types.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace orbel::sim {

// One row of the board's application table.
struct SimAppEntry {
  int code = 0;
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::uint32_t info = 0;  // the check code the board reports for the application

  bool operator==(const SimAppEntry&) const = default;
};

// The serial link across a board restart: the same terminal stays, the board comes back on a new
// terminal, or it does not come back at all.
enum class SimRestartLink { sameTerminal, newTerminal, gone };

// Faults the simulator injects on purpose. All random choices come from `seed`, so a run repeats.
struct SimFaults {
  int dropEveryNthData = 0;           // lose every Nth offline-job DATA frame on the way in; 0 = never
  SimDuration replyDelay{0};          // every byte the engraver sends leaves this much later
  double garbleProbability = 0;       // each byte the engraver sends is garbled with this probability
  std::int64_t hangUpAfterBytes = 0;  // the engraver hangs up after receiving this many bytes; 0 = never
  int errorLine = 0;                  // answer this host command line (1 = first) with "error:<errorCode>"
  int errorCode = 0;
  std::uint64_t seed = 1;

  bool operator==(const SimFaults&) const = default;
};

// Everything that makes one simulated engraver. The defaults are a current board with storage.
struct SimConfig {
  // The maker model code the identify reply carries; none = a plain GRBL controller that does not
  // speak the maker's binary protocol at all.
  std::optional<int> modelCode = 0x30;
  int rxBuffer = 128;           // GRBL serial receive buffer, bytes
  double travelX = 400;         // $130
  double travelY = 400;         // $131
  bool homingRequired = false;  // $22=1: starts in alarm until "$H" (or "$X")
  bool softLimits = false;      // $20=1
  // Serial flash for offline jobs; 0 = none.
  std::int64_t storageSize = 16 * 1024 * 1024;
  std::int64_t storageValidSize = 15 * 1024 * 1024;
  std::int64_t blockSize = 4096;
  int extendedInfoVersion = 2;  // below 2 the extended information omits valid size and block size
  // Firmware bundle reported in the application table's row 0.
  int bundleChannel = 200;
  int bundleMajor = 3;
  int bundleMinor = 1;
  int bundlePatch = 0;
  // The applications on the board (row 0, the bundle, is added from the fields above).
  std::vector<SimAppEntry> apps = {{app_code::system, 1, 2, 0}, {app_code::grbl, 3, 1, 0}};
  int startApp = app_code::grbl;
  // The board ignores application switches and stays where it is.
  bool switchIgnored = false;
  bool poweredOn = true;
  // A stored job of this many bytes is already running when the host connects; 0 = none.
  std::int64_t busyJobBytes = 0;
  // "$REC/Run" is answered "ok" but the stored job never starts (a board that lost the command).
  bool recRunIgnored = false;
  // "$REC/Run" is refused with this GRBL error code; 0 = never.
  int recRunError = 0;
  int hardwareMajor = 2;
  int hardwareMinor = 1;
  int hardwarePatch = 0;
  QString serial = QStringLiteral("SIM00001");
  // Link pacing: bits per second in each direction (10 bits a byte); 0 = unpaced.
  int baud = 0;
  // The rate the board's serial port runs at; none = the pacing rate when there is one, else the
  // board's usual rate (57600 for a maker board, 115200 for stock GRBL). On a pseudo-terminal a
  // host whose port is set to another rate is a violation and is not heard, as a real line would
  // carry only garbage.
  std::optional<int> uartBaud;
  // Built with mist coolant: "$I" lists option letter M and "M7" is taken. A maker board takes
  // "M7" for its air assist either way; a plain one without it refuses it with error:20.
  bool mistCoolant = false;
  // Motion takes its feed-rate time multiplied by this; 0 = instantaneous.
  double timeScale = 1.0;
  // Feed and rapid moves accelerate and decelerate as the controller's planner makes them
  // ($120-$122, junction deviation $11, look-ahead over the queued blocks); off, they run at their
  // nominal rate from start to end.
  bool acceleration = false;
  // How fast the board stores received job bytes, bytes per second; 0 = at once. A host that sends
  // faster than this overflows the board's frame buffer of `flowBufferBytes`.
  std::int64_t flashWriteRate = 0;
  std::int64_t flowBufferBytes = 8192;
  // The MCU flash that firmware images are written to.
  std::uint32_t mcuFlashBase = 0x08000000;
  std::int64_t mcuFlashSize = 1024 * 1024;
  // After SET APP the board reports a check code other than the one of the image it holds.
  bool flashWrongCheckCode = false;
  // The board restarts after its system image without answering SET APP (as over Bluetooth).
  bool flashRestartUnanswered = false;
  // What the link does when the board restarts after its system image (the program on a
  // pseudo-terminal; in-process the caller decides).
  SimRestartLink restartLink = SimRestartLink::newTerminal;
  SimFaults faults;

  bool operator==(const SimConfig&) const = default;

  bool makerProtocol() const { return modelCode.has_value(); }
  int serialRate() const {
    if (uartBaud) return *uartBaud;
    if (baud > 0) return baud;
    return makerProtocol() ? 57600 : 115200;
  }
  bool takesM7() const { return mistCoolant || makerProtocol(); }
};

// The model codes and names the host knows.
struct SimKnownModel {
  int code;
  const char* name;
};
const std::vector<SimKnownModel>& simKnownModels();

}  // namespace orbel::sim
