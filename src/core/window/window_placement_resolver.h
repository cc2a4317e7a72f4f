#pragma once

#include <optional>
#include <vector>

#include "core/window/window_rect.h"

namespace orbel {

// Decides where the main window opens: whether a saved frame can be used on the displays there
// are now, how to fit it when it cannot be used as it is, and a centred default.
class WindowPlacementResolver {
 public:
  static constexpr double kMinWidth = 320.0;
  static constexpr double kMinHeight = 240.0;
  // The top band of a frame that holds its title; the window is only reachable when enough of it
  // lies on a display.
  static constexpr double kTitleStripHeight = 40.0;
  static constexpr double kMinVisibleStripWidth = 120.0;
  static constexpr double kDefaultWidth = 1280.0;
  static constexpr double kDefaultHeight = 720.0;

  // The frame to open with: the saved one when its title strip sits on a display and it fits
  // there, shrunk and shifted onto that display when it is too large; none when there is no
  // usable saved frame, no display, or no display showing enough of its title strip.
  static std::optional<WindowRect> resolve(const std::optional<WindowRect>& saved,
                                           const std::vector<WindowRect>& displays);

  // A default frame of at most 1280×720 centred on the display; none without a display or for
  // one without area.
  static std::optional<WindowRect> centered(const std::optional<WindowRect>& display);

 private:
  // The display that shows most of the frame's title strip, when one shows enough of it; the
  // first wins a tie.
  static std::optional<WindowRect> hostDisplay(const WindowRect& frame,
                                               const std::vector<WindowRect>& displays);
};

}  // namespace orbel
