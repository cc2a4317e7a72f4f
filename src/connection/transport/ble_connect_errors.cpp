/*
 * Maps a connection failure to one of four user messages, using its kind and substrings of its
 * detail text. The checks run in order: timeout, Bluetooth off, interrupted, then a general
 * failure.
 */
#include "connection/transport/ble_connect_errors.h"

namespace orbel {

QString bleConnectErrorText(BleFailure failure, const QString& detail) {
  const auto has = [&detail](const char* part) { return detail.contains(QLatin1String(part)); };
  // A timeout kind wins even when the detail text would match a later check.
  if (failure == BleFailure::timeout || has("timeout") || has("timed out"))
    return QStringLiteral("蓝牙连接超时，请确认设备已开机且就在附近，然后重试。");
  if (has("must be turned on") || has("Bluetooth is off") || has("bluetooth_off"))
    return QStringLiteral("请先打开蓝牙后重试。");
  if (has("cancel") || has("another operation")) return QStringLiteral("蓝牙连接被中断，请重试。");
  return QStringLiteral("蓝牙连接失败，请确认设备状态后重试。");
}

}  // namespace orbel
