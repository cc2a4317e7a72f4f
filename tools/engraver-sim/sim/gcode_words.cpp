/*
 * Reduces a raw line to GRBL's clean form and splits it into letter-number words. cleanGcodeLine
 * drops comments, blanks and control characters and upper-cases letters. splitGcodeWords then
 * reads each letter's number with readGcodeNumber, gathering colon-separated values after S.
 */
#include "sim/gcode_words.h"

#include "sim/grbl_codes.h"

namespace orbel::sim {

namespace {
// At most 79 characters are kept; any further one sets overflow and is dropped.
constexpr qsizetype kLineBufferSize = 80;
}

CleanLine cleanGcodeLine(const QByteArray& raw) {
  CleanLine line;
  bool inParen = false;
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    // An unclosed '(' swallows the rest of the line.
    if (inParen) {
      if (c == ')') inParen = false;
      continue;
    }
    if (c == '(') {
      inParen = true;
      continue;
    }
    if (c == ';') break;
    if (c <= ' ') continue;
    if (line.text.size() >= kLineBufferSize - 1) {
      line.overflow = true;
      continue;
    }
    line.text.append(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : ch);
  }
  return line;
}

std::optional<double> readGcodeNumber(const QByteArray& text, qsizetype& pos) {
  qsizetype i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 while before the point
  int digits = 0;
  bool point = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else if (c == '.' && !point) {
      point = true;
      scale = 1;
    } else {
      break;
    }
    ++i;
  }
  // A sign or point with no digit, such as "-.", is no number, and pos is left where it was.
  if (digits == 0) return std::nullopt;
  pos = i;
  return negative ? -value : value;
}

std::variant<QList<GcodeWord>, int> splitGcodeWords(const QByteArray& clean) {
  QList<GcodeWord> words;
  qsizetype pos = 0;
  while (pos < clean.size()) {
    const char letter = clean[pos];
    if (letter < 'A' || letter > 'Z') return grbl_error::expectedCommandLetter;
    ++pos;
    const auto number = readGcodeNumber(clean, pos);
    if (!number) return grbl_error::badNumberFormat;
    GcodeWord word{letter, *number, {*number}};
    // S100:200:300 yields values 100, 200 and 300, with value 100.
    if (letter == 'S') {
      while (pos < clean.size() && clean[pos] == ':') {
        ++pos;
        const auto next = readGcodeNumber(clean, pos);
        if (!next) return grbl_error::badNumberFormat;
        word.values.append(*next);
      }
    }
    words.append(word);
  }
  return words;
}

}  // namespace orbel::sim
