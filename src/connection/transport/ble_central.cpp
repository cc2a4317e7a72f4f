/*
 * Text helpers for Bluetooth LE log lines: link state names, characteristic property bits as a
 * list and short UUID forms.
 */
#include "connection/transport/ble_central.h"

#include <QStringList>

namespace orbel {

QString toString(BleLinkState state) {
  switch (state) {
    case BleLinkState::disconnected:
      return QStringLiteral("disconnected");
    case BleLinkState::connecting:
      return QStringLiteral("connecting");
    case BleLinkState::connected:
      return QStringLiteral("connected");
    case BleLinkState::disconnecting:
      return QStringLiteral("disconnecting");
  }
  // Reached only for a value outside the enum, which then reads as disconnected.
  return QStringLiteral("disconnected");
}

QString blePropertiesText(int properties) {
  static const std::pair<BleProperty, const char*> names[] = {
      {BleProperty::broadcast, "broadcast"},
      {BleProperty::read, "read"},
      {BleProperty::writeWithoutResponse, "writeWithoutResponse"},
      {BleProperty::write, "write"},
      {BleProperty::notify, "notify"},
      {BleProperty::indicate, "indicate"},
  };
  QStringList parts;
  for (const auto& [bit, name] : names) {
    // Bits are tested in table order, so 0x1A gives "read|write|notify"; bits above 0x20 never
    // appear.
    if (properties & static_cast<int>(bit)) parts << QLatin1String(name);
  }
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('|'));
}

QString bleShortId(const QBluetoothUuid& uuid) {
  bool ok = false;
  const quint16 id = uuid.toUInt16(&ok);
  // toUInt16 succeeds only for Bluetooth-base UUIDs. The result is four zero-padded lowercase hex
  // digits, so 0x180A gives "180a".
  if (ok) return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
  return uuid.toString(QUuid::WithoutBraces);
}

}  // namespace orbel
