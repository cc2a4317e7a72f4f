#pragma once

#include <QString>
#include <optional>

#include "features/device/connection_device_error.h"

namespace orbel {

class AppLocalizations;

// The error view's first line for why a connection failed (no error reads as no response).
QString deviceErrorMessage(const AppLocalizations& l10n, const std::optional<DeviceError>& error);
// "Failed to connect to <target>..." when the error names a target; the simulated engraver by its
// name in the user's language.
std::optional<QString> deviceConnectFailedText(const AppLocalizations& l10n,
                                               const std::optional<DeviceError>& error, bool simulated);

}  // namespace orbel
