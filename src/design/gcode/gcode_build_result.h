#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace orbel {

// A built job: the program text and the bytes that are streamed or uploaded (its UTF-8 encoding,
// always ending in a line feed).
struct GcodeBuildResult {
  QByteArray bytes;
  QString gcode;

  bool operator==(const GcodeBuildResult&) const = default;
};

// The UTF-8 bytes of a program, with a line feed appended unless the text ends with one.
QByteArray gcodeBytes(std::string_view utf8Text);
QByteArray gcodeBytes(const QString& text);

}  // namespace orbel
