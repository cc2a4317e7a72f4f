/*
 * Turns a connection error into the texts of the error view, in the user's language.
 */
#include "features/device/device_error_text.h"

#include "l10n/app_localizations.h"

namespace orbel {

QString deviceErrorMessage(const AppLocalizations& l10n, const std::optional<DeviceError>& error) {
  if (!error) return l10n.deviceNoResponse();
  switch (error->kind) {
    case DeviceErrorKind::noResponse:
      return l10n.deviceNoResponse();
    case DeviceErrorKind::unknownResponse:
      return l10n.deviceUnknownResponse() + QStringLiteral(": ") + error->message.value_or(QString());
    case DeviceErrorKind::unsupported: {
      // The code is shown in upper-case hex with a 0x prefix: 42 becomes "0x2A", and a missing
      // code reads "0x0".
      const QString code = QStringLiteral("0x") + QString::number(error->code.value_or(0), 16).toUpper();
      return l10n.deviceUnsupported(code);
    }
    case DeviceErrorKind::switchGrblFailed:
      return l10n.deviceSwitchGrblFailed();
    case DeviceErrorKind::transport:
      // Shows the transport's own message, or no response when it has none.
      return error->message.value_or(l10n.deviceNoResponse());
  }
  // Reached only for a kind that matches no listed enumerator.
  return l10n.deviceNoResponse();
}

std::optional<QString> deviceConnectFailedText(const AppLocalizations& l10n,
                                               const std::optional<DeviceError>& error, bool simulated) {
  // With no error, or an error with no target, there is no line to show.
  if (!error || !error->target) return std::nullopt;
  return l10n.deviceConnectFailed(simulated ? l10n.deviceSimulated() : *error->target);
}

}  // namespace orbel
