#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "design/gcode/gcode_lines.h"

namespace orbel {

// Where the raster and hatch writers put their lines: appended to one program text (each line
// followed by a line feed), collected as a list of lines, or only measured (so a program text
// can be given its final size before a large raster is written into it). Writers append a
// line's characters to `text()` and then call `endLine()`; in the text form nothing is copied
// twice.
class ImageLineSink {
 public:
  explicit ImageLineSink(std::string& program) : program_(&program), current_(&program) {}
  explicit ImageLineSink(GcodeLines& lines) : lines_(&lines), current_(&scratch_) {}
  // Measures only: `measured()` is the text size the lines would take, line feeds included.
  ImageLineSink() : current_(&scratch_) {}
  ImageLineSink(const ImageLineSink&) = delete;
  ImageLineSink& operator=(const ImageLineSink&) = delete;

  std::string& text() { return *current_; }

  void endLine() {
    if (program_ != nullptr) {
      program_->push_back('\n');
    } else if (lines_ != nullptr) {
      lines_->push_back(std::exchange(scratch_, {}));
    } else {
      measured_ += scratch_.size() + 1;
      scratch_.clear();
    }
  }

  void line(std::string_view whole) {
    current_->append(whole);
    endLine();
  }

  std::size_t measured() const { return measured_; }

 private:
  std::string* program_ = nullptr;
  GcodeLines* lines_ = nullptr;
  std::string scratch_;
  std::string* current_;
  std::size_t measured_ = 0;
};

}  // namespace orbel
