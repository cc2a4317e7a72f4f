/*
 * Names the lifecycle states of a transport and gives each a lowercase name for logs. The metatype
 * declaration lets a state be held in a QVariant.
 */
#pragma once

#include <QMetaType>
#include <QString>

namespace orbel {

enum class TransportState { disconnected, connecting, connected, disconnecting, error };

inline QString toString(TransportState state) {
  switch (state) {
    case TransportState::disconnected:
      return QStringLiteral("disconnected");
    case TransportState::connecting:
      return QStringLiteral("connecting");
    case TransportState::connected:
      return QStringLiteral("connected");
    case TransportState::disconnecting:
      return QStringLiteral("disconnecting");
    case TransportState::error:
      return QStringLiteral("error");
  }
  // Reached only for a value outside the enum, such as one cast from an integer.
  return QStringLiteral("error");
}

}  // namespace orbel

Q_DECLARE_METATYPE(orbel::TransportState)
