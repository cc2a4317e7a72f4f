#include "design/gcode/gcode_build_result.h"

namespace orbel {

QByteArray gcodeBytes(std::string_view utf8Text) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(utf8Text.size()) + 1);
  bytes.append(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
  if (!bytes.endsWith('\n')) bytes.append('\n');
  return bytes;
}

QByteArray gcodeBytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return gcodeBytes(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace orbel
