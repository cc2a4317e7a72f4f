#pragma once

namespace orbel {

// How a picture is turned into outlines.
struct TraceSettings {
  static constexpr int kMaxSpeckle = 1000;
  static constexpr double kMaxSmoothing = 1.3334;

  int threshold = 128;     // 1..255: pixels darker than this are ink
  double smoothing = 1.0;  // 0 keeps every corner sharp; 1.3334 rounds all of them
  int speckle = 2;         // ink (or holes) of at most this many pixels is dropped
  bool invert = false;     // trace the light parts instead

  bool operator==(const TraceSettings&) const = default;
  TraceSettings sanitized() const;
};

}  // namespace orbel
