#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

#include "design/model/left_out_element.h"

namespace orbel {

// A built job: the program text and the bytes that are streamed or uploaded (`gcodeDeviceBytes`
// of the text, always ending in a line feed), and the elements the program leaves out with
// their reasons, for the screens to show.
struct GcodeBuildResult {
  QByteArray bytes;
  QString gcode;
  std::vector<LeftOutElement> leftOut;

  bool operator==(const GcodeBuildResult&) const = default;
};

// The UTF-8 bytes of a program, with a line feed appended unless the text ends with one.
QByteArray gcodeBytes(std::string_view utf8Text);
QByteArray gcodeBytes(const QString& text);

// The bytes a controller may be given for a program: only printable ASCII. A GRBL controller
// takes every byte from 0x80 up as a realtime command, whether the job is streamed or played
// from the board's storage, so lines with other characters lose their comments (";" to the end,
// "(...)"), and a line left empty by that goes. A line that still holds such a character throws
// GcodeBuildError with its line number. Otherwise as gcodeBytes.
QByteArray gcodeDeviceBytes(std::string_view utf8Text);

}  // namespace orbel
