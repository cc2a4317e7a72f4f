/*
 * Decides and remembers the per-user data directory. init() resolves it from APPDATA or the
 * platform location and stores it in a function-local static shared by isInitialized, dataDir and
 * resetForTesting, so init() must run before dataDir().
 */
#include "core/paths/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <stdexcept>

namespace orbel {

namespace {
std::optional<QString>& stored() {
  static std::optional<QString> dir;
  return dir;
}
}  // namespace

QString AppPaths::platformDataDir() {
  // Named after the application identity set in main (organisation "RUVA", application "Orbel"),
  // so Linux gets ~/.local/share/RUVA/Orbel, mirroring the Windows layout.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Used only when Qt reports no writable location.
  if (dir.isEmpty()) dir = QDir::home().filePath(QStringLiteral(".local/share/RUVA/Orbel"));
  return dir;
}

QString AppPaths::resolve(const std::optional<QString>& appData) {
  if (appData && !appData->isEmpty()) {
    // An APPDATA of "C:/Users/x/AppData/Roaming" gives ".../Roaming/RUVA/Orbel"; an empty value
    // falls to the platform directory.
    return QDir(*appData).filePath(QStringLiteral("RUVA/Orbel"));
  }
  return platformDataDir();
}

QString AppPaths::init() {
  std::optional<QString> appData;
  if (qEnvironmentVariableIsSet("APPDATA")) appData = qEnvironmentVariable("APPDATA");
  stored() = resolve(appData);
  return *stored();
}

bool AppPaths::isInitialized() {
  return stored().has_value();
}

QString AppPaths::dataDir() {
  if (!stored()) throw std::logic_error("AppPaths 尚未初始化：先 await AppPaths.init()");
  return *stored();
}

void AppPaths::resetForTesting() {
  stored().reset();
}

}  // namespace orbel
