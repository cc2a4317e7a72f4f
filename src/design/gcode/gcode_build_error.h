#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "connection/protocol/grbl_line_check.h"
#include "design/model/design_element.h"
#include "design/model/design_group.h"

namespace orbel {

class AppLocalizations;

// Why a design gives no program.
enum class GcodeRefusal {
  rasterTooLarge,    // a picture's grid: value dots, limit dots
  tooManyPasses,     // a group's loop count: value passes, limit passes
  tooManyScanLines,  // a fill sweep: value lines (-1: the interval never ends it), limit lines
  programTooLarge,   // the text would pass the limit (bytes) while writing the subject
  outOfRange,        // a coordinate beyond ±limit mm
  notFinite,         // a position, size or setting that is not a finite number
  unsendableLine,    // a line the controller cannot be sent: lineNumber and line
  outOfMemory,       // the computer ran out of memory while building
};

// What a refusal is about: an element (numbered from 1 in document order, with its group), a
// group, the park position, or the program as a whole.
struct GcodeSubject {
  enum class Kind { program, element, group, park };
  Kind kind = Kind::program;
  int elementNumber = 0;
  ElementPtr element;
  std::optional<DesignGroup> group;

  static GcodeSubject ofElement(int number, ElementPtr element, const DesignGroup& group) {
    return {Kind::element, number, std::move(element), group};
  }
  static GcodeSubject ofGroup(const DesignGroup& group) { return {Kind::group, 0, nullptr, group}; }
  static GcodeSubject park() { return {Kind::park, 0, nullptr, std::nullopt}; }

  // "Rectangle 3 in “Vector group 1”", "“Vector group 1”", "the park position", or empty.
  QString text(const AppLocalizations& catalogue) const;
};

// A design whose program is not built, with what refused it. The user text comes from the
// message catalogue in use when it is asked for; what() holds the English text for logs.
class GcodeBuildError : public std::runtime_error {
 public:
  GcodeBuildError(GcodeRefusal refusal, GcodeSubject subject, std::int64_t value = 0, std::int64_t limit = 0);
  // The first line of a program the controller cannot be sent.
  GcodeBuildError(int lineNumber, GrblLineCheck line);

  GcodeRefusal refusal() const { return refusal_; }
  const GcodeSubject& subject() const { return subject_; }
  std::int64_t value() const { return value_; }
  std::int64_t limit() const { return limit_; }
  int lineNumber() const { return lineNumber_; }
  const GrblLineCheck& line() const { return line_; }

  QString text() const;
  QString text(const AppLocalizations& catalogue) const;

 private:
  GcodeRefusal refusal_;
  GcodeSubject subject_;
  std::int64_t value_ = 0;
  std::int64_t limit_ = 0;
  int lineNumber_ = 0;
  GrblLineCheck line_;
};

}  // namespace orbel
