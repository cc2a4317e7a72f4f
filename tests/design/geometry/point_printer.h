#pragma once

#include <ostream>

#include "design/geometry/point.h"

namespace orbel {

// Readable points in test failure messages.
inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}

}  // namespace orbel
