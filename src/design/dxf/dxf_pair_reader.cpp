/*
 * Splits DXF text into code and value lines without copying, every line trimmed of white space and
 * byte-order marks, and parses numbers strictly so that partial or non-finite text is rejected;
 * the reader remembers where each pair began so one pair can be replayed.
 */
#include "design/dxf/dxf_pair_reader.h"

#include <charconv>
#include <cmath>

namespace orbel {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
  // A byte-order mark counts as white space, as it does before the first code of some exports.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (true) {
    if (s.starts_with(kBom))
      s.remove_prefix(kBom.size());
    else if (!s.empty() && isSpace(s.front()))
      s.remove_prefix(1);
    else
      break;
  }
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

int DxfPair::codeNumber() const {
  // Rejects empty codes, more than six characters and leading zeros: "07" gives -1 while "0" is
  // accepted; six digits at most cannot overflow int.
  if (code.empty() || code.size() > 6 || (code.size() > 1 && code.front() == '0')) return -1;
  int v = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

DxfPairReader::DxfPairReader(std::string_view text) : text_(text) {}

std::string_view DxfPairReader::readLine() {
  const size_t end = text_.find('\n', pos_);
  std::string_view line;
  if (end == std::string_view::npos) {
    line = text_.substr(pos_);
    pos_ = text_.size();
  } else {
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
  }
  return trimmed(line);
}

std::optional<DxfPair> DxfPairReader::next() {
  // Taken before any blank lines are skipped, so unread() replays those too.
  lastPairPos_ = pos_;
  while (pos_ < text_.size()) {
    const std::string_view code = readLine();
    if (code.empty()) continue;
    // A code on the last line gets an empty value.
    const std::string_view value = pos_ < text_.size() ? readLine() : std::string_view{};
    return DxfPair{code, value};
  }
  return std::nullopt;
}

std::optional<double> DxfPairReader::toDouble(std::string_view text) {
  text = trimmed(text);
  // std::from_chars does not accept a leading '+', so one is stripped: "+1.5" reads as 1.5, "++1"
  // fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "1.5mm" is rejected; text such as "inf" parses but fails
  // the finiteness test.
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> DxfPairReader::toInt(std::string_view text) {
  text = trimmed(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A value outside int gives result_out_of_range and so nothing.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace orbel
