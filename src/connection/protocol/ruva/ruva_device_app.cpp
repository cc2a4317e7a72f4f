/*
 * Maps an application code to the name used in logs.
 */
#include "connection/protocol/ruva/ruva_device_app.h"

namespace orbel {

QString ruvaAppName(int code) {
  switch (code) {
    case 1:
      return QStringLiteral("system");
    case 2:
      return QStringLiteral("ruva");
    case 3:
      return QStringLiteral("grbl");
    default:
      // Any other code, including 0 for the bundle entry, becomes e.g. "app0".
      return QStringLiteral("app") + QString::number(code);
  }
}

}  // namespace orbel
