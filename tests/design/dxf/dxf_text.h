#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace orbel::test {

// DXF text from (code, value) pairs, one line each, as drawing programs write it.
inline std::string dxf(std::initializer_list<std::pair<int, std::string>> pairs, const char* eol = "\n") {
  std::string out;
  for (const auto& [code, value] : pairs) out += std::to_string(code) + eol + value + eol;
  return out;
}

}  // namespace orbel::test
