/*
 * Turns a GcodeBuildError into user text. GcodeSubject names what was refused using localized
 * group and element names, and text() picks a catalogue message by refusal kind, filling in the
 * value and limit. Each constructor replaces its std::runtime_error base once the fields are set.
 * So what() carries the English message for logs, while text() uses whatever catalogue is current
 * when it is called.
 */
#include "design/gcode/gcode_build_error.h"

#include "design/model/localized_names.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// At least four uppercase hex digits: 0x1F gives "U+001F" and 0x1F600 gives "U+1F600".
QString codePointText(char32_t c) {
  return QStringLiteral("U+") +
         QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

const AppLocalizations& english() {
  return lookupAppLocalizations(QStringLiteral("en"));
}

}  // namespace

// A missing element or group gives an empty name instead of failing.
QString GcodeSubject::text(const AppLocalizations& catalogue) const {
  switch (kind) {
    case Kind::program:
      return catalogue.gcodeBuildWholeProgram();
    case Kind::park:
      return catalogue.gcodeBuildPark();
    case Kind::group:
      return catalogue.gcodeBuildGroup(group ? localizedGroupName(*group, catalogue) : QString());
    case Kind::element:
      return catalogue.gcodeBuildElement(element ? localizedTypeName(*element, catalogue) : QString(),
                                         elementNumber,
                                         group ? localizedGroupName(*group, catalogue) : QString());
  }
  return {};
}

GcodeBuildError::GcodeBuildError(GcodeRefusal refusal, GcodeSubject subject, std::int64_t value,
                                 std::int64_t limit)
    : std::runtime_error("G-code build refused"),
      refusal_(refusal),
      subject_(std::move(subject)),
      value_(value),
      limit_(limit) {
  // The base starts with a placeholder because text() reads refusal_, subject_, value_ and limit_,
  // which are set only after it; this assignment then swaps in the real message.
  static_cast<std::runtime_error&>(*this) = std::runtime_error(text(english()).toStdString());
}

GcodeBuildError::GcodeBuildError(int lineNumber, GrblLineCheck line)
    : std::runtime_error("G-code build refused"),
      refusal_(GcodeRefusal::unsendableLine),
      lineNumber_(lineNumber),
      line_(std::move(line)) {
  static_cast<std::runtime_error&>(*this) = std::runtime_error(text(english()).toStdString());
}

QString GcodeBuildError::text() const {
  return text(AppLocalizations::of());
}

QString GcodeBuildError::text(const AppLocalizations& catalogue) const {
  const QString who = subject_.text(catalogue);
  switch (refusal_) {
    case GcodeRefusal::rasterTooLarge:
      return catalogue.gcodeBuildRasterTooLarge(who, value_, limit_);
    case GcodeRefusal::tooManyPasses:
      return catalogue.gcodeBuildTooManyPasses(who, value_, limit_);
    case GcodeRefusal::tooManyScanLines:
      // A negative value marks an interval that never ends the sweep, which has a message of its
      // own.
      if (value_ < 0) return catalogue.gcodeBuildBadInterval(who);
      return catalogue.gcodeBuildTooManyScanLines(who, value_, limit_);
    case GcodeRefusal::programTooLarge:
      return catalogue.gcodeBuildProgramTooLarge(who, limit_);
    case GcodeRefusal::outOfRange:
      return catalogue.gcodeBuildOutOfRange(who, limit_);
    case GcodeRefusal::notFinite:
      return catalogue.gcodeBuildNotFinite(who);
    case GcodeRefusal::unsendableLine:
      // A non-printable character is reported as its code point; any other line problem is
      // reported as a line that is too long.
      if (line_.problem == GrblLineProblem::nonPrintable)
        return catalogue.gcodeBuildLineNotPrintable(lineNumber_, codePointText(line_.offendingChar));
      return catalogue.gcodeBuildLineTooLong(lineNumber_, static_cast<qint64>(line_.line.size()),
                                             line_.rxBuffer - 2);
    case GcodeRefusal::outOfMemory:
      return catalogue.gcodeBuildOutOfMemory();
  }
  // Reached only for a value outside the listed refusals, which gives empty text.
  return {};
}

}  // namespace orbel
