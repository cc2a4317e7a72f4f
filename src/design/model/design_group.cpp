/*
 * Gives new groups their stored name and palette colour. newGroup combines both with default
 * settings in which only the fill flag is set.
 */
#include "design/model/design_group.h"

namespace orbel {

const std::array<std::uint32_t, 31> DesignGroup::kPalette = {
    0xFFFF5252, 0xFF4CAF50, 0xFF2196F3, 0xFFFFEB3B, 0xFF00BCD4, 0xFFE040FB, 0xFFFF9800, 0xFFE91E63,
    0xFF3F51B5, 0xFF009688, 0xFF8BC34A, 0xFFFFC107, 0xFF673AB7, 0xFF795548, 0xFF607D8B, 0xFFF44336,
    0xFF9C27B0, 0xFF1E88E5, 0xFF43A047, 0xFFFB8C00, 0xFF6D4C41, 0xFF546E7A, 0xFFC2185B, 0xFF283593,
    0xFF00838F, 0xFF558B2F, 0xFFEF6C00, 0xFF455A64, 0xFFAD1457, 0xFF1565C0, 0xFF2E7D32};

QString DesignGroup::defaultName(int index, GroupType type) {
  const QString prefix = type == GroupType::image ? QStringLiteral("图像组 ") : QStringLiteral("矢量组 ");
  // The index is widened before adding one, so an index of INT_MAX still yields a number instead
  // of overflowing int.
  return prefix + QString::number(static_cast<qint64>(index) + 1);
}

DesignGroup DesignGroup::newGroup(int index, GroupType type, bool fill) {
  // Indices are never negative in a document; the modulo still must not index before the table.
  const int slot = ((index % 31) + 31) % 31;
  GroupSettings settings;
  settings.fill = fill;
  // Example: index 33 takes slot 2, the same colour as index 2.
  return {index, defaultName(index, type), kPalette[static_cast<std::size_t>(slot)], type, settings};
}

}  // namespace orbel
