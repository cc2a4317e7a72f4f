/*
 * Names the five phases a device connection can be in and gives each one a lowercase text form.
 */
#pragma once

#include <QString>

namespace orbel {

enum class ConnectionPhase { idle, connecting, connected, disconnected, error };

inline QString toString(ConnectionPhase phase) {
  switch (phase) {
    case ConnectionPhase::idle:
      return QStringLiteral("idle");
    case ConnectionPhase::connecting:
      return QStringLiteral("connecting");
    case ConnectionPhase::connected:
      return QStringLiteral("connected");
    case ConnectionPhase::disconnected:
      return QStringLiteral("disconnected");
    case ConnectionPhase::error:
      return QStringLiteral("error");
  }
  // Reached only for a value that matches no listed enumerator, such as one made by a cast; that
  // value reads as idle.
  return QStringLiteral("idle");
}

}  // namespace orbel
