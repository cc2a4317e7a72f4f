#pragma once

#include <stdexcept>
#include <string>

namespace orbel {

// A font file that is truncated, inconsistent or not a font at all. Callers that list or load
// fonts catch it; glyph lookups catch it and answer with an empty outline.
class FontFormatError : public std::runtime_error {
 public:
  explicit FontFormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace orbel
