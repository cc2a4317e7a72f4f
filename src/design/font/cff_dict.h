#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace orbel {

// A parsed CFF DICT: operator key → its operands. Two-byte operators 12 x have key 12·256 + x.
class CffDict {
 public:
  static constexpr int kCharStrings = 17;
  static constexpr int kPrivate = 18;
  static constexpr int kSubrs = 19;
  static constexpr int kRos = 12 * 256 + 30;
  static constexpr int kFdArray = 12 * 256 + 36;
  static constexpr int kFdSelect = 12 * 256 + 37;

  // Never throws: a truncated operand ends the parse with what was read.
  static CffDict parse(std::span<const uint8_t> bytes);

  bool has(int key) const { return entries_.count(key) != 0; }
  // Empty when the key is absent.
  const std::vector<double>& operands(int key) const;

 private:
  std::map<int, std::vector<double>> entries_;
};

}  // namespace orbel
