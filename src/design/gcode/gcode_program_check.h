#pragma once

#include <string_view>

#include "connection/protocol/command_queue.h"

namespace orbel {

// Every line of a built program must be one the controller can be sent: each line the sender
// would send (GcodeReader::sendable) passes the command queue's own check (GrblLineCheck) for
// the smallest receive buffer a GRBL controller has, so a program that builds also streams.
class GcodeProgramCheck {
 public:
  // Throws GcodeBuildError with the 1-based number of the first line that would not pass.
  static void requireSendable(std::string_view program, int rxBuffer = CommandQueue::kDefaultRxBuffer);
};

}  // namespace orbel
