#include "design/geometry/curve_tolerance.h"

#include <algorithm>
#include <cmath>

namespace orbel {

namespace {
double gMm = CurveTolerance::kDefaultMm;
}

double CurveTolerance::mm() { return gMm; }

void CurveTolerance::setMm(double value) {
  if (!std::isfinite(value)) return;
  gMm = std::clamp(value, kMinMm, kMaxMm);
}

}  // namespace orbel
