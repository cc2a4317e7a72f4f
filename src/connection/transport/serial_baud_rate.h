#pragma once

#include <optional>
#include <vector>

namespace orbel {

// The line speeds a serial port is offered at. Ruva boards run at 57600 baud, stock GRBL 1.1
// builds at 115200; the others are the standard rates some boards are built for.
struct SerialBaudRate {
  static constexpr int kRuva = 57600;
  static constexpr int kStockGrbl = 115200;

  // Ascending: 9600 … 921600.
  static const std::vector<int>& standard();
  static bool isStandard(int baud);

#ifndef _WIN32
  // The termios speed constant of a standard rate (B115200 for 115200), or none.
  static std::optional<unsigned int> toTermios(int baud);
  // The rate of a termios speed constant, or none for one outside the standard rates.
  static std::optional<int> fromTermios(unsigned int speed);
#endif
};

}  // namespace orbel
