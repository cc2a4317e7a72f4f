#pragma once

#include <cstdint>

namespace orbel {

// The firm bounds a job is held to before anything of it is built. Each is far beyond what a
// desktop engraver can do, and far below what would exhaust the memory or the patience of the
// machine the program runs on; a design past one is refused with a message that names it.
// The builder takes them as a value so tests and the fuzz target can try smaller ones.
struct GcodeLimits {
  // Dots of one picture's engraving grid (columns × rows, one byte each while it is written).
  // 200 million is a 1.4 m square at 0.1 mm, or 140 mm at 0.01 mm: more than any work area at
  // any interval the group settings offer, and a grid of 200 MB.
  static constexpr std::int64_t kMaxRasterDots = 200'000'000;
  // Passes of one group. A thousand passes cut any material a diode laser can cut; more is a
  // typing slip that would repeat the whole group's text that many times.
  static constexpr std::int64_t kMaxPasses = 1'000;
  // Scan lines of one fill sweep. A million lines are 100 m at 0.1 mm or 10 m at the finest
  // interval; beyond that a sweep would run for hours on end before writing anything useful.
  static constexpr std::int64_t kMaxFillScanLines = 1'000'000;
  // Bytes of the whole program. 2 GB outlasts a day of engraving at any feed and still fits,
  // with its copies for sending, in the memory of an ordinary computer.
  static constexpr std::int64_t kMaxProgramBytes = 2'000'000'000;
  // Distance of any coordinate from the machine origin, mm, after every transform (position,
  // scale, overscan, Z moves, park). No engraver travels 100 m; a value beyond is a mistake.
  static constexpr double kMaxCoordinateMm = 100'000;

  std::int64_t maxRasterDots = kMaxRasterDots;
  std::int64_t maxPasses = kMaxPasses;
  std::int64_t maxFillScanLines = kMaxFillScanLines;
  std::int64_t maxProgramBytes = kMaxProgramBytes;
  double maxCoordinateMm = kMaxCoordinateMm;

  bool operator==(const GcodeLimits&) const = default;
};

}  // namespace orbel
