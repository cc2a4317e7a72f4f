#pragma once

#include <string>

#include "design/motion/job_estimate.h"

namespace orbel {

// The estimate as one JSON object for scripts, on one line:
// {"seconds":..,"burnMm":..,"travelMm":..,"dwellSeconds":..,
//  "bounds":{"burn":{"minX":..,"minY":..,"maxX":..,"maxY":..}|null,"motion":{..}|null},
//  "lines":..,"moves":..,"refusedLines":..,"pauses":..}
// Times and lengths in seconds and mm, rounded to 0.001.
std::string jobEstimateJson(const JobEstimate& estimate);

}  // namespace orbel
