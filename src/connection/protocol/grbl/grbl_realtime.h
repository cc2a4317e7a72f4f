#pragma once

#include <QByteArray>

namespace orbel {

// The single-byte realtime commands, sent outside the line queue (CommandQueue::sendRealtime).
struct GrblRealtime {
  static constexpr char statusReport = '?';
  static constexpr char hold = '!';
  static constexpr char cycleStart = '~';
  static constexpr char softReset = 0x18;
  static constexpr char cancelJog = static_cast<char>(0x85);

  static QByteArray bytes(char command) { return QByteArray(1, command); }
};

}  // namespace orbel
