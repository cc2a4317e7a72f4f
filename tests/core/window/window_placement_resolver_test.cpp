/*
 * Checks WindowPlacementResolver against a table of saved window frames and the displays found at
 * the next start. Each row gives what resolve should return and where the window finally opens:
 * the resolved frame, or else centered applied to the first listed display. Per the table, a frame
 * is kept only if some display shows at least 120 px of its title strip and it is finite and at
 * least 320x240. A kept frame that is too large is shrunk and moved onto its host.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/window/window_placement_resolver.h"

namespace orbel {
namespace {

using Rect = WindowRect;
using MaybeRect = std::optional<WindowRect>;

// Turns an optional frame into text, so a failing row shows the frame it actually got.
std::string text(const MaybeRect& rect) {
  if (!rect) return "none";
  return "(" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
         std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + ")";
}

// Non-finite edges must make resolve decline rather than return a frame.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Rect kFullHd{0, 0, 1920, 1080};
const Rect kRightOfFullHd{1920, 0, 3840, 1080};
// The 1280x720 default centred on 1920x1080: left is (1920 - 1280) / 2 = 320 and top is (1080 -
// 720) / 2 = 180.
const Rect kCentredOnFullHd{320, 180, 1600, 900};

struct Layout {
  const char* name;
  MaybeRect saved;
  std::vector<Rect> displays;
  MaybeRect resolved;  // what resolve gives
  MaybeRect opened;    // resolve, or else centred on the first display: where the window opens
};

// Screen layouts a user meets between two starts: every row is one saved frame on the displays
// found at the next start.
TEST(WindowPlacementResolverTest, SavedFrameOnTheDisplaysThereAreNow) {
  // Worked cases from the rows. A 2000x1200 frame at (100, 50) on 1920x1080 is shrunk to 1920x1080
  // and moved to the origin. An 800-wide frame starting at 1800 shows 120 px (1800 to 1920) and is
  // kept; one starting at 1801 shows 119 px and is dropped. On mirrored displays with equal strip
  // area the first listed one is host, so a 1280x720 first display clips the height to 720.
  const std::vector<Layout> layouts{
      {"same display, frame fits: kept",
       Rect{100, 100, 1380, 820},
       {kFullHd},
       Rect{100, 100, 1380, 820},
       Rect{100, 100, 1380, 820}},
      {"frame on the second display, both attached: kept",
       Rect{2100, 100, 3380, 820},
       {kFullHd, kRightOfFullHd},
       Rect{2100, 100, 3380, 820},
       Rect{2100, 100, 3380, 820}},
      {"second display unplugged: no host, centred on the first",
       Rect{2100, 100, 3380, 820},
       {kFullHd},
       std::nullopt,
       kCentredOnFullHd},
      {"second display moved from the right to the left: no host",
       Rect{2100, 100, 3380, 820},
       {kFullHd, Rect{-1920, 0, 0, 1080}},
       std::nullopt,
       kCentredOnFullHd},
      {"smaller screen now: shrunk to it and moved onto it",
       Rect{100, 100, 1700, 1000},
       {Rect{0, 0, 1366, 768}},
       Rect{0, 0, 1366, 768},
       Rect{0, 0, 1366, 768}},
      {"2000x1200 on 1920x1080: display size at its top-left corner",
       Rect{100, 50, 2100, 1250},
       {kFullHd},
       kFullHd,
       kFullHd},
      {"too large and above-left of the display: pulled right and down",
       Rect{-300, -20, 1700, 1180},
       {kFullHd},
       kFullHd,
       kFullHd},
      {"too tall only: width and left kept, height shrunk",
       Rect{200, 300, 1000, 1500},
       {kFullHd},
       Rect{200, 0, 1000, 1080},
       Rect{200, 0, 1000, 1080}},
      {"title strip half on each display: the one showing more is host, fits, kept",
       Rect{1500, 100, 2700, 820},
       {kFullHd, kRightOfFullHd},
       Rect{1500, 100, 2700, 820},
       Rect{1500, 100, 2700, 820}},
      {"title strip on two displays, too large for its host: fitted onto the host",
       Rect{1700, 50, 3100, 950},
       {kFullHd, Rect{1920, 0, 3200, 720}},
       Rect{1920, 0, 3200, 720},
       Rect{1920, 0, 3200, 720}},
      {"100 of 800 px of the title strip shown: does not count",
       Rect{1820, 100, 2620, 700},
       {kFullHd},
       std::nullopt,
       kCentredOnFullHd},
      {"120 px of the strip shown: counts, kept even partly off screen",
       Rect{1800, 100, 2600, 700},
       {kFullHd},
       Rect{1800, 100, 2600, 700},
       Rect{1800, 100, 2600, 700}},
      {"119 px of the strip shown: does not count",
       Rect{1801, 100, 2601, 700},
       {kFullHd},
       std::nullopt,
       kCentredOnFullHd},
      {"strip 10 px down onto the display: counts",
       Rect{100, -30, 1380, 690},
       {kFullHd},
       Rect{100, -30, 1380, 690},
       Rect{100, -30, 1380, 690}},
      {"strip ends at the display's top edge: does not count",
       Rect{100, -40, 1380, 680},
       {kFullHd},
       std::nullopt,
       kCentredOnFullHd},
      {"300x500 is too narrow: centred", Rect{100, 100, 400, 600}, {kFullHd}, std::nullopt, kCentredOnFullHd},
      {"800x239 is too low: centred", Rect{100, 100, 900, 339}, {kFullHd}, std::nullopt, kCentredOnFullHd},
      {"320x240, the smallest frame: kept",
       Rect{10, 10, 330, 250},
       {kFullHd},
       Rect{10, 10, 330, 250},
       Rect{10, 10, 330, 250}},
      {"NaN left: centred", Rect{kNaN, 100, 1380, 820}, {kFullHd}, std::nullopt, kCentredOnFullHd},
      {"infinite right edge: centred", Rect{100, 100, kInf, 820}, {kFullHd}, std::nullopt, kCentredOnFullHd},
      {"nothing saved: centred", std::nullopt, {kFullHd}, std::nullopt, kCentredOnFullHd},
      {"nothing saved, small first display: the default shrinks to it",
       std::nullopt,
       {Rect{0, 0, 1024, 600}, kRightOfFullHd},
       std::nullopt,
       Rect{0, 0, 1024, 600}},
      {"nothing saved, first display right of the origin: centred on it",
       std::nullopt,
       {kRightOfFullHd},
       std::nullopt,
       Rect{2240, 180, 3520, 900}},
      {"no displays listed: nowhere to open", Rect{100, 100, 1380, 820}, {}, std::nullopt, std::nullopt},
      {"a display without area is never a host",
       Rect{100, 100, 1380, 820},
       {Rect{0, 0, 0, 1080}, kFullHd},
       Rect{100, 100, 1380, 820},
       Rect{100, 100, 1380, 820}},
      {"first display without area: no centred default",
       std::nullopt,
       {Rect{0, 0, 0, 1080}, kFullHd},
       std::nullopt,
       std::nullopt},
      {"mirrored displays, equal strip area: the first is host",
       Rect{0, 0, 1200, 800},
       {kFullHd, Rect{0, 0, 1280, 720}},
       Rect{0, 0, 1200, 800},
       Rect{0, 0, 1200, 800}},
      {"mirrored displays the other way round: the smaller first one is host",
       Rect{0, 0, 1200, 800},
       {Rect{0, 0, 1280, 720}, kFullHd},
       Rect{0, 0, 1200, 720},
       Rect{0, 0, 1200, 720}},
  };
  for (const Layout& layout : layouts) {
    // Tags each failure with the row's name, since the whole table runs inside one test.
    SCOPED_TRACE(layout.name);
    const MaybeRect resolved = WindowPlacementResolver::resolve(layout.saved, layout.displays);
    EXPECT_EQ(resolved, layout.resolved) << text(resolved);
    // Mirrors how the window is opened: with no display there is nothing to centre on. A
    // zero-width first display also yields no frame, per the table.
    const MaybeRect opened =
        resolved ? resolved
                 : WindowPlacementResolver::centered(
                       layout.displays.empty() ? std::nullopt : MaybeRect(layout.displays.front()));
    EXPECT_EQ(opened, layout.opened) << text(opened);
  }
}

}  // namespace
}  // namespace orbel
