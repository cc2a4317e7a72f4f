/*
 * Turns GRBL "error:N" reply lines into their code and adds a short English meaning for known
 * codes. describeGrblError ties the two together by parsing the code and then looking it up.
 */
#include "connection/protocol/grbl/grbl_error_text.h"

#include <array>
#include <utility>

namespace orbel {

QString grblErrorMeaning(int code) {
  // Covers codes 1 to 17 and 20 to 38, 36 pairs searched in order. The table is constexpr, so it
  // needs no construction at run time.
  static constexpr std::array<std::pair<int, const char*>, 36> kMeanings{{
      {1, "Expected command letter"},
      {2, "Bad number format"},
      {3, "Invalid statement"},
      {4, "Negative value"},
      {5, "Setting disabled"},
      {6, "Step pulse too short, under 3 usec"},
      {7, "Settings read failed, defaults restored"},
      {8, "Not idle: command only valid when idle"},
      {9, "G-code locked out during alarm or jog"},
      {10, "Soft limits need homing enabled"},
      {11, "Line overflow"},
      {12, "Step rate too high"},
      {13, "Safety door open"},
      {14, "Build info or startup line too long"},
      {15, "Jog target exceeds machine travel"},
      {16, "Invalid jog command"},
      {17, "Laser mode needs PWM output"},
      {20, "Unsupported or invalid G-code command"},
      {21, "More than one command of a modal group"},
      {22, "Feed rate not set"},
      {23, "Command value not an integer"},
      {24, "Two commands use axis words"},
      {25, "Word repeated in the line"},
      {26, "No axis words"},
      {27, "Invalid line number"},
      {28, "Value word missing"},
      {29, "Unsupported coordinate system"},
      {30, "G53 needs G0 or G1"},
      {31, "Axis words not used by any command"},
      {32, "No axis words in the arc plane"},
      {33, "Invalid motion target"},
      {34, "Arc radius error"},
      {35, "No arc offsets in the plane"},
      {36, "Unused words in the line"},
      {37, "Tool length offset axis error"},
      {38, "Tool number too large"},
  }};
  for (const auto& [number, meaning] : kMeanings) {
    if (number == code) return QString::fromLatin1(meaning);
  }
  return {};
}

std::optional<int> grblErrorCode(QStringView line) {
  const QStringView trimmed = line.trimmed();
  // The prefix is matched case-sensitively and only right after leading blanks, so "Error:5" or
  // "ok error:5" give nothing.
  if (!trimmed.startsWith(u"error:")) return std::nullopt;
  const QStringView digits = trimmed.mid(6);
  if (digits.isEmpty() || digits.size() > 4) return std::nullopt;
  for (QChar c : digits) {
    // QChar::isDigit also accepts non-ASCII digits, so the range check keeps only "0" to "9". The
    // four-digit limit keeps toInt well within int range.
    if (!c.isDigit() || c.unicode() > 0x7F) return std::nullopt;
  }
  return digits.toInt();
}

QString describeGrblError(const QString& line) {
  const std::optional<int> code = grblErrorCode(line);
  const QString meaning = code ? grblErrorMeaning(*code) : QString();
  // "error:20" becomes "error:20 (Unsupported or invalid G-code command)", while "error:99" and
  // "ok" come back unchanged.
  return meaning.isEmpty() ? line : line + QStringLiteral(" (") + meaning + QLatin1Char(')');
}

}  // namespace orbel
