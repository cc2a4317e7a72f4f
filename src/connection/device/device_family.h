#pragma once

namespace orbel {

// What kind of board a session talks to. A Ruva board speaks the maker's binary protocol beside
// GRBL: offline storage, firmware flashing, the maker's information. A generic GRBL 1.1 board
// offers only what GRBL itself does (online jobs, jog, home, framing, console, "$" settings);
// screens hide the rest.
enum class DeviceFamily { ruva, genericGrbl };

}  // namespace orbel
