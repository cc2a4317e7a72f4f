#pragma once

#include "sim/sim_options.h"

namespace orbel::sim {

// Serves one simulated engraver on a new pseudo-terminal in real time: prints the terminal's path
// on the first line of standard output, then moves bytes between it and the simulator until the
// process is killed, the peer hangs up (after it has sent something) or an injected hang-up fires.
// Gives the process exit code.
int servePty(const SimOptions& options);

}  // namespace orbel::sim
