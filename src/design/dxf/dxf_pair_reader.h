#pragma once

#include <optional>
#include <string_view>

namespace orbel {

// One group: the code line and the value line that follows it, both trimmed.
struct DxfPair {
  std::string_view code;
  std::string_view value;

  bool isStart() const { return code == "0"; }
  // The code as a number; -1 when it is not plain decimal digits.
  int codeNumber() const;
};

// Walks the lines of a DXF text two at a time. Lines end at "\n" (a "\r" before it is trimmed
// with the other white space). Blank lines before a code are skipped; the value is the line
// right after the code, or empty past the end.
class DxfPairReader {
 public:
  explicit DxfPairReader(std::string_view text);

  // The next pair; nothing when only blank lines remain.
  std::optional<DxfPair> next();
  // Steps back before the pair last read, so the next call reads it again.
  void unread() { pos_ = lastPairPos_; }
  bool atEnd() const { return pos_ >= text_.size(); }

  // Decimal floating-point text; nothing when unreadable or not finite, so coordinates that
  // would poison the geometry take their defaults instead.
  static std::optional<double> toDouble(std::string_view text);
  static std::optional<int> toInt(std::string_view text);
  static double toDouble(std::string_view text, double fallback) { return toDouble(text).value_or(fallback); }
  static int toInt(std::string_view text, int fallback) { return toInt(text).value_or(fallback); }

 private:
  std::string_view readLine();

  std::string_view text_;
  size_t pos_ = 0;
  size_t lastPairPos_ = 0;
};

}  // namespace orbel
