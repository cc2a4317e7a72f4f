/*
 * Keeps the list of serial rates the program offers. On POSIX builds it also translates between a
 * numeric rate and its termios speed constant, using a parallel table of the same eight rates.
 * Each lookup is a linear scan, and any rate or constant outside the table yields none.
 */
#include "connection/transport/serial_baud_rate.h"

#include <algorithm>
#include <utility>

#ifndef _WIN32
#include <termios.h>
#endif

namespace orbel {

namespace {
#ifndef _WIN32
const std::vector<std::pair<int, speed_t>>& termiosTable() {
  static const std::vector<std::pair<int, speed_t>> table = {
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  return table;
}
#endif
}  // namespace

const std::vector<int>& SerialBaudRate::standard() {
  // Must list the same rates as termiosTable, or isStandard could accept a rate that toTermios
  // then rejects.
  static const std::vector<int> rates = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  return rates;
}

bool SerialBaudRate::isStandard(int baud) {
  const std::vector<int>& rates = standard();
  return std::find(rates.begin(), rates.end(), baud) != rates.end();
}

#ifndef _WIN32
std::optional<unsigned int> SerialBaudRate::toTermios(int baud) {
  for (const auto& [rate, speed] : termiosTable()) {
    if (rate == baud) return speed;
  }
  return std::nullopt;
}

std::optional<int> SerialBaudRate::fromTermios(unsigned int speed) {
  for (const auto& [rate, constant] : termiosTable()) {
    if (constant == speed) return rate;
  }
  return std::nullopt;
}
#endif

}  // namespace orbel
