#pragma once

#include <string>
#include <string_view>

namespace orbel::test {

// Writes DXF text the way drawing programs export it: codes right-aligned to three places
// (AutoCAD's habit), values on their own lines, a chosen line end.
class DxfDrawingWriter {
 public:
  explicit DxfDrawingWriter(std::string_view eol = "\n") : eol_(eol) {}

  DxfDrawingWriter& pair(int code, std::string_view value) {
    std::string c = std::to_string(code);
    out_ += std::string(c.size() < 3 ? 3 - c.size() : 0, ' ') + c + eol_;
    out_ += std::string(value) + eol_;
    return *this;
  }
  DxfDrawingWriter& pair(int code, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return pair(code, std::string_view(buf));
  }
  DxfDrawingWriter& point(int code, double x, double y, double z = 0) {
    return pair(code, x).pair(code + 10, y).pair(code + 20, z);
  }
  DxfDrawingWriter& start(std::string_view type) { return pair(0, type); }

  const std::string& text() const { return out_; }

 private:
  std::string eol_;
  std::string out_;
};

}  // namespace orbel::test
