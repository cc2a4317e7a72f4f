#pragma once

namespace orbel {

// The main window's last normal (not maximised) frame in logical screen pixels, and whether
// it was maximised.
struct WindowPlacement {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  bool maximized = false;

  bool operator==(const WindowPlacement&) const = default;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

}  // namespace orbel
