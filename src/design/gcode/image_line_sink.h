#pragma once

#include <string>
#include <utility>

#include "design/gcode/gcode_lines.h"

namespace orbel {

// Where the raster and hatch writers put their lines: appended to one program text (each line
// followed by a line feed) or collected as a list of lines. Writers append a line's characters
// to `text()` and then call `endLine()`; in the text form nothing is copied twice.
class ImageLineSink {
 public:
  explicit ImageLineSink(std::string& program) : program_(&program), current_(&program) {}
  explicit ImageLineSink(GcodeLines& lines) : lines_(&lines), current_(&scratch_) {}
  ImageLineSink(const ImageLineSink&) = delete;
  ImageLineSink& operator=(const ImageLineSink&) = delete;

  std::string& text() { return *current_; }

  // Room for about this many more lines and characters.
  void reserve(std::size_t lines, std::size_t chars) {
    if (program_ != nullptr) {
      if (program_->capacity() < program_->size() + chars) program_->reserve(program_->size() + chars);
    } else {
      lines_->reserve(lines_->size() + lines);
    }
  }

  void endLine() {
    if (program_ != nullptr) {
      program_->push_back('\n');
    } else {
      lines_->push_back(std::exchange(scratch_, {}));
    }
  }

  // A whole line given with its line feed, appended in one step.
  void fedLine(std::string_view withFeed) {
    if (program_ != nullptr) {
      program_->append(withFeed);
    } else {
      lines_->emplace_back(withFeed.substr(0, withFeed.size() - 1));
    }
  }

  void line(std::string_view whole) {
    current_->append(whole);
    endLine();
  }

 private:
  std::string* program_ = nullptr;
  GcodeLines* lines_ = nullptr;
  std::string scratch_;
  std::string* current_;
};

}  // namespace orbel
