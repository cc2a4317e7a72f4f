#pragma once

#include <QString>

namespace orbel {

// Where the device's flow session stands.
enum class RuvaFlowState { idle, receiving, done, error };

// 0 idle, 1 receiving, 2 done, 3 error; any other value reads as error.
inline RuvaFlowState ruvaFlowStateFromCode(int code) {
  switch (code) {
    case 0:
      return RuvaFlowState::idle;
    case 1:
      return RuvaFlowState::receiving;
    case 2:
      return RuvaFlowState::done;
    default:
      return RuvaFlowState::error;
  }
}

inline int ruvaFlowStateCode(RuvaFlowState state) {
  return static_cast<int>(state);
}

// The member name, as log lines show it.
inline QString toString(RuvaFlowState state) {
  switch (state) {
    case RuvaFlowState::idle:
      return QStringLiteral("idle");
    case RuvaFlowState::receiving:
      return QStringLiteral("receiving");
    case RuvaFlowState::done:
      return QStringLiteral("done");
    case RuvaFlowState::error:
      return QStringLiteral("error");
  }
  return QStringLiteral("error");
}

}  // namespace orbel
