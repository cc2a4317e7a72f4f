#pragma once

#include <QString>

#include "connection/transport/ble_central.h"

namespace orbel {

// The user text for a failed Bluetooth LE connection, chosen from the failure and its text.
QString bleConnectErrorText(BleFailure failure, const QString& detail);

}  // namespace orbel
