#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "design/gcode/gcode_lines.h"

namespace orbel {

// Thrown by a sink whose program text would grow past its limit; the builder names the element.
struct GcodeTextFull {};

// Where the raster and hatch writers put their lines: appended to one program text (each line
// followed by a line feed) or collected as a list of lines. Writers append a line's characters
// to `text()` and then call `endLine()`; in the text form nothing is copied twice. Writers of
// many short lines can instead write each line in place (`beginLine`/`finishLine`): in the text
// form those gather in a block that joins the text in one step.
class ImageLineSink {
 public:
  // limit: the most characters the program text may hold; GcodeTextFull is thrown past it.
  explicit ImageLineSink(std::string& program, std::size_t limit = SIZE_MAX)
      : program_(&program), current_(&program), limit_(limit) {}
  explicit ImageLineSink(GcodeLines& lines) : lines_(&lines), current_(&scratch_) {}
  ImageLineSink(const ImageLineSink&) = delete;
  ImageLineSink& operator=(const ImageLineSink&) = delete;
  ~ImageLineSink() {
    try {
      flush();
    } catch (const GcodeTextFull&) {
      // Only while a full text unwinds: what was staged is dropped with it.
    }
  }

  std::string& text() {
    flush();
    return *current_;
  }

  // Where to write the next line, with room for `room` characters including its line feed
  // (at most kBlock). The line counts once finishLine is given its end.
  char* beginLine(std::size_t room) {
    if (program_ == nullptr) return block_;
    if (kBlock - staged_ < room) flush();
    return block_ + staged_;
  }
  void finishLine(const char* end) {
    if (program_ != nullptr) {
      staged_ = static_cast<std::size_t>(end - block_);
    } else {
      lines_->emplace_back(block_, static_cast<std::size_t>(end - block_) - 1);
    }
  }
  static constexpr std::size_t kBlock = 1 << 16;

  // Room for about this many more lines and characters.
  void reserve(std::size_t lines, std::size_t chars) {
    if (program_ != nullptr) {
      // Never room beyond the limit: the text stops there anyway.
      const std::size_t wanted = std::min(program_->size() + chars, limit_);
      if (program_->capacity() < wanted) program_->reserve(wanted);
    } else {
      lines_->reserve(lines_->size() + lines);
    }
  }

  void endLine() {
    flush();
    if (program_ != nullptr) {
      program_->push_back('\n');
      checkLimit();
    } else {
      lines_->push_back(std::exchange(scratch_, {}));
    }
  }

  // A whole line given with its line feed, appended in one step.
  void fedLine(std::string_view withFeed) {
    flush();
    if (program_ != nullptr) {
      program_->append(withFeed);
      checkLimit();
    } else {
      lines_->emplace_back(withFeed.substr(0, withFeed.size() - 1));
    }
  }

  void line(std::string_view whole) {
    text().append(whole);
    endLine();
  }

 private:
  void flush() {
    if (staged_ == 0) return;
    if (program_->size() + staged_ > limit_) throw GcodeTextFull{};
    program_->append(block_, staged_);
    staged_ = 0;
  }
  void checkLimit() const {
    if (program_->size() > limit_) throw GcodeTextFull{};
  }

  std::string* program_ = nullptr;
  GcodeLines* lines_ = nullptr;
  std::string scratch_;
  std::string* current_;
  std::size_t limit_ = SIZE_MAX;
  std::size_t staged_ = 0;  // characters in block_ not yet in the text
  char block_[kBlock];
};

}  // namespace orbel
