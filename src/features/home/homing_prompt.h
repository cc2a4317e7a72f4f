#pragma once

#include "features/device/grbl_runtime_state.h"

namespace orbel {

// When to offer homing: once per attachment of a GRBL runtime, at the first status that is idle
// at machine (else work) position x = y = 0, which is where a board that was never homed
// believes it is.
class HomingPrompt {
 public:
  // Whether this state should bring up the prompt; remembers that it did.
  bool shouldPrompt(const GrblRuntimeState& state);

 private:
  bool prompted_ = false;
};

}  // namespace orbel
