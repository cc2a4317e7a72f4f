#pragma once

#include <optional>

#include "design/geometry/rect.h"

namespace orbel {

// What a program will do on the machine, worked out before it runs.
struct JobEstimate {
  double seconds = 0;   // running time at 100 % overrides, dwells included, pauses (M0) not
  double burnMm = 0;    // length of the moves with the beam on
  double travelMm = 0;  // length of every other move
  double dwellSeconds = 0;
  // X/Y extent of the burning moves and of every move (travel included); none without such moves.
  std::optional<Rect> burnBounds;
  std::optional<Rect> motionBounds;
  int lines = 0;
  int moves = 0;         // straight moves, arcs counted in their pieces
  int refusedLines = 0;  // lines the controller would answer with an error and skip
  int firstRefusedLine = 0;
  int pauses = 0;  // M0: the machine waits for the user there

  bool operator==(const JobEstimate&) const = default;
};

}  // namespace orbel
