// Property: any text, split into lines, goes through the status, "$I" and "$$" readers without
// crashing (they are total); a parsed status keeps finite positions; a line the sendability
// check passes holds only printable ASCII and fits the buffer, and one it refuses has a text; a
// line taken as a generic board's banner names a model of at most 40 printable characters.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "connection/device/device_model.h"
#include "connection/protocol/grbl/grbl_config.h"
#include "connection/protocol/grbl/grbl_device_info.h"
#include "connection/protocol/grbl/grbl_status.h"
#include "connection/protocol/grbl_line_check.h"

namespace {
bool finite(const std::optional<orbel::Vec3>& v) {
  return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    if (const auto status = GrblStatus::tryParse(line)) {
      if (!finite(status->machinePos) || !finite(status->workPos) || !finite(status->workOffset))
        std::abort();
      if (status->feed.has_value() != status->spindle.has_value()) std::abort();
    }
    const DeviceModel banner = DeviceModel::genericGrbl(line);
    if (banner.name.isEmpty() || banner.name.size() > 40 || !banner.isGenericGrbl()) std::abort();
    for (QChar c : banner.name) {
      if (c.unicode() < 0x20 || c.unicode() > 0x7E) std::abort();
    }
    const int rxBuffer = 16 + static_cast<int>(line.size() % 240);
    const GrblLineCheck check = GrblLineCheck::of(line, rxBuffer);
    if (check.sendable()) {
      if (check.cost >= rxBuffer || check.cost != check.line.size() + 1) std::abort();
      for (QChar c : check.line) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) std::abort();
      }
    } else if (check.errorText().isEmpty()) {
      std::abort();
    }
  }
  const GrblDeviceInfo info = GrblDeviceInfo::parse(lines);
  (void)info;
  const GrblConfig config = GrblConfig::parse(lines);
  for (const auto& [number, entry] : config.entries()) {
    if (number != entry.number || !std::isfinite(entry.numValue())) std::abort();
  }
  return 0;
}
