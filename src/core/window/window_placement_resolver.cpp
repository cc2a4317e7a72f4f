/*
 * Decides where the main window opens from a saved frame and the current display rectangles.
 * resolve rejects non-finite or too small frames, asks hostDisplay for the display showing most of
 * the title strip, and returns the frame unchanged when it fits there, or shrunk and shifted onto
 * it when it does not; centered builds the fallback.
 */
#include "core/window/window_placement_resolver.h"

#include <algorithm>
#include <cmath>

namespace orbel {

std::optional<WindowRect> WindowPlacementResolver::hostDisplay(const WindowRect& frame,
                                                               const std::vector<WindowRect>& displays) {
  const double width = frame.width();
  const WindowRect strip{frame.left, frame.top, frame.right,
                         frame.top + std::min(frame.height(), kTitleStripHeight)};
  const double minStripWidth = std::min(width, kMinVisibleStripWidth);
  std::optional<WindowRect> host;
  double hostArea = 0.0;
  for (const WindowRect& display : displays) {
    if (!(display.width() > 0.0) || !(display.height() > 0.0)) continue;
    const double shownWidth = std::min(strip.right, display.right) - std::max(strip.left, display.left);
    const double shownHeight = std::min(strip.bottom, display.bottom) - std::max(strip.top, display.top);
    // The overlap must have height and be at least min(frame width, 120) wide: a 1000-wide frame
    // whose strip reaches 100 px onto a display is skipped there; the strict > below keeps the
    // first display on equal area.
    if (!(shownHeight > 0.0) || !(shownWidth >= minStripWidth)) continue;
    const double area = shownWidth * shownHeight;
    if (!host || area > hostArea) {
      host = display;
      hostArea = area;
    }
  }
  return host;
}

std::optional<WindowRect> WindowPlacementResolver::resolve(const std::optional<WindowRect>& saved,
                                                           const std::vector<WindowRect>& displays) {
  if (!saved || displays.empty()) return std::nullopt;
  const WindowRect& frame = *saved;
  const double width = frame.width();
  const double height = frame.height();
  // Checked before the size test, because a NaN width compares false against the minimum and would
  // pass it.
  if (!std::isfinite(frame.left) || !std::isfinite(frame.top) || !std::isfinite(width) ||
      !std::isfinite(height))
    return std::nullopt;
  if (width < kMinWidth || height < kMinHeight) return std::nullopt;

  const std::optional<WindowRect> host = hostDisplay(frame, displays);
  if (!host) return std::nullopt;
  if (width <= host->width() && height <= host->height()) return frame;

  // Too large for its display: shrink to it, then pull the far edges in and the near edges back
  // so the whole frame lies on it.
  const double fittedWidth = std::min(width, host->width());
  const double fittedHeight = std::min(height, host->height());
  double left = frame.left;
  double top = frame.top;
  // E.g. host 0,0 1920×1080, frame at 100,50 sized 2000×800: width becomes 1920, left moves to 0,
  // top stays 50; since the fitted size never exceeds the host, the near-edge clamps below cannot
  // push the far edge off again.
  if (left + fittedWidth > host->right) left = host->right - fittedWidth;
  if (top + fittedHeight > host->bottom) top = host->bottom - fittedHeight;
  if (left < host->left) left = host->left;
  if (top < host->top) top = host->top;
  return WindowRect::fromSize(left, top, fittedWidth, fittedHeight);
}

// E.g. a 1920×1080 display at 0,0 gives 320,180 1280×720; a 1024×768 one gives 0,24 1024×720.
std::optional<WindowRect> WindowPlacementResolver::centered(const std::optional<WindowRect>& display) {
  if (!display || !(display->width() > 0.0) || !(display->height() > 0.0)) return std::nullopt;
  const double width = std::min(kDefaultWidth, display->width());
  const double height = std::min(kDefaultHeight, display->height());
  return WindowRect::fromSize(display->left + (display->width() - width) / 2.0,
                              display->top + (display->height() - height) / 2.0, width, height);
}

}  // namespace orbel
