/*
 * Reads the version and option lines of a "$I" reply into a device description. Each "[OPT:" line
 * resets the options and the planner-block field.
 */
#include "connection/protocol/grbl/grbl_device_info.h"

#include "connection/protocol/grbl/grbl_number.h"

namespace orbel {

namespace {
// The text from character 5 up to, not including, the last one (the closing "]").
QStringView bracketBody(QStringView line) {
  // "[VER:abc]" gives "abc"; a line of six characters or fewer, such as "[VER:]", gives empty
  // text.
  if (line.size() <= 6) return {};
  return line.sliced(5, line.size() - 6);
}
}  // namespace

GrblDeviceInfo GrblDeviceInfo::parse(const QStringList& lines) {
  GrblDeviceInfo info;
  for (const QString& raw : lines) {
    const QStringView line = QStringView(raw).trimmed();
    if (line.startsWith(u"[VER:")) {
      info.version = bracketBody(line).toString();
    } else if (line.startsWith(u"[OPT:")) {
      const QList<QStringView> parts = bracketBody(line).split(u',');
      info.options = parts.isEmpty() ? QString() : parts[0].toString();
      info.plannerBlocks = parts.size() >= 2 ? parseGrblInt(parts[1]) : std::nullopt;
      // "[OPT:VM,15,128]" gives "VM", 15 and 128. An unreadable third field gives 128, and a
      // missing one keeps the earlier value.
      if (parts.size() >= 3) info.rxBuffer = parseGrblInt(parts[2]).value_or(128);
    }
  }
  return info;
}

}  // namespace orbel
