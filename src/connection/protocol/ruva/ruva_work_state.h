#pragma once

#include <QString>

namespace orbel {

// The device's own job runner, as reported in the offline-job status.
enum class RuvaWorkState { idle, playing, hold, finished };

// 0 idle, 1 playing, 2 hold, 3 finished; any other value reads as idle.
inline RuvaWorkState ruvaWorkStateFromCode(int code) {
  switch (code) {
    case 1:
      return RuvaWorkState::playing;
    case 2:
      return RuvaWorkState::hold;
    case 3:
      return RuvaWorkState::finished;
    default:
      return RuvaWorkState::idle;
  }
}

// The member name, as log lines show it.
inline QString toString(RuvaWorkState state) {
  switch (state) {
    case RuvaWorkState::idle:
      return QStringLiteral("idle");
    case RuvaWorkState::playing:
      return QStringLiteral("playing");
    case RuvaWorkState::hold:
      return QStringLiteral("hold");
    case RuvaWorkState::finished:
      return QStringLiteral("finished");
  }
  return QStringLiteral("idle");
}

}  // namespace orbel
