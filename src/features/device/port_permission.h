#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace orbel {

// Why a serial port could not be opened when the reason is the device node's permissions, as
// on Linux where serial nodes belong to a group (usually "dialout") the user must be a member of.
struct PortPermissionProblem {
  QString port;
  QString group;  // the group that owns the device node

  bool operator==(const PortPermissionProblem&) const = default;
};

// How the node is looked at; the real one asks the operating system.
struct PortNodeProbe {
  // errno of opening the node for reading and writing, 0 when that is allowed.
  std::function<int(const QString& path)> accessError;
  // The name of the group owning the node, none when it cannot be read.
  std::function<std::optional<QString>(const QString& path)> owningGroup;

  static PortNodeProbe system();
};

// A problem only for a path whose node exists and refuses us (EACCES or EPERM); on other
// platforms, never.
std::optional<PortPermissionProblem> portPermissionProblem(
    const QString& port, const PortNodeProbe& probe = PortNodeProbe::system());

}  // namespace orbel
