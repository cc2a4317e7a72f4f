#pragma once

#include <cstddef>
#include <string_view>

namespace orbel {

// JSON that comes from outside (settings, design files, catalogues, cached device profiles) is
// refused when it nests deeper than any of our formats can. The check runs on the parser's
// events before any value is built, so a hostile file costs neither stack nor memory: building,
// copying or growing a deeply nested value recurses once per level.
class JsonDepthGuard {
 public:
  // Far deeper than any format we read (the design file, the deepest, needs under ten levels).
  static constexpr std::size_t kMaxDepth = 32;

  // True when an array or object opens below `maxDepth` levels of nesting. Text that is not
  // JSON, or ends early, answers for the part before the fault; the parser reports the fault.
  static bool isTooDeep(std::string_view text, std::size_t maxDepth = kMaxDepth);

  // The text of the refusal, for logs and errors: "nested deeper than 32 levels".
  static const char* refusal();
};

}  // namespace orbel
