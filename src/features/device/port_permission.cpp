/*
 * Decides whether a serial port failed to open because of its device node's permissions, and names
 * the group that owns the node. On Unix, system() tests read-write access with access() and finds
 * the owning group with stat and getgrgid_r; elsewhere it reports no error and no group.
 * portPermissionProblem reports a problem only on Linux, for an absolute path that is refused with
 * EACCES or EPERM and whose owning group is known.
 */
#include "features/device/port_permission.h"

#include <QFile>
#include <cerrno>
#include <vector>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orbel {

PortNodeProbe PortNodeProbe::system() {
  PortNodeProbe probe;
#ifdef Q_OS_UNIX
  probe.accessError = [](const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A missing node yields ENOENT, which the check below does not treat as a permission problem.
    return ::access(native.constData(), R_OK | W_OK) == 0 ? 0 : errno;
  };
  probe.owningGroup = [](const QString& path) -> std::optional<QString> {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return std::nullopt;
    // getgrgid_r: the page may be built while another thread reads the group database.
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
      return QString::number(info.st_gid);
    return QString::fromLocal8Bit(found->gr_name);
  };
#else
  probe.accessError = [](const QString&) { return 0; };
  probe.owningGroup = [](const QString&) -> std::optional<QString> { return std::nullopt; };
#endif
  return probe;
}

std::optional<PortPermissionProblem> portPermissionProblem(const QString& port, const PortNodeProbe& probe) {
#ifdef Q_OS_LINUX
  if (!port.startsWith(QLatin1Char('/'))) return std::nullopt;
  const int error = probe.accessError(port);
  if (error != EACCES && error != EPERM) return std::nullopt;
  const std::optional<QString> group = probe.owningGroup(port);
  // A node that stat cannot read gives no problem.
  if (!group) return std::nullopt;
  return PortPermissionProblem{port, *group};
#else
  Q_UNUSED(port);
  Q_UNUSED(probe);
  return std::nullopt;
#endif
}

}  // namespace orbel
