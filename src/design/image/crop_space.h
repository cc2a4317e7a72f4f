#pragma once

#include "design/geometry/rect.h"

namespace orbel {

// Maps a crop rectangle between the stored source pixels and the turned and mirrored picture
// the user sees. Rectangles are left, top, right, bottom in pixels with top above bottom (image
// rows grow downward).
class CropSpace {
 public:
  // The smallest crop side, unless the picture itself is smaller.
  static constexpr double kMinSide = 8;

  CropSpace(int srcW, int srcH, int quarterTurns, bool mirrorH);

  int srcW() const { return srcW_; }
  int srcH() const { return srcH_; }
  int turns() const { return turns_; }  // 0..3
  bool mirrorH() const { return mirrorH_; }

  int displayW() const { return turns_ % 2 == 0 ? srcW_ : srcH_; }
  int displayH() const { return turns_ % 2 == 0 ? srcH_ : srcW_; }
  Rect fullDisplay() const { return {0, 0, double(displayW()), double(displayH())}; }

  Rect toDisplay(const Rect& source) const;
  Rect toSource(const Rect& display) const;
  // Keeps the rectangle inside the picture and at least 8 pixels on a side (the picture's own
  // side when smaller), moving rather than shrinking it where it sticks out.
  Rect clampToDisplay(const Rect& display) const;

  bool operator==(const CropSpace&) const = default;

 private:
  int srcW_;
  int srcH_;
  int turns_;
  bool mirrorH_;
};

}  // namespace orbel
