/*
 * Writes a JobEstimate as a one-line JSON object whose keys keep their insertion order
 * (ordered_json), with times and lengths rounded to thousandths and absent bounds written as null.
 */
#include "design/motion/job_estimate_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace orbel {

namespace {

using Json = nlohmann::ordered_json;

// Rounds to the nearest thousandth: 1.23456 becomes 1.235.
double rounded(double v) {
  return std::round(v * 1000) / 1000;
}

Json bounds(const std::optional<Rect>& r) {
  if (!r) return nullptr;
  // The rect's top and bottom are written as minY and maxY.
  return Json{{"minX", rounded(r->left)},
              {"minY", rounded(r->top)},
              {"maxX", rounded(r->right)},
              {"maxY", rounded(r->bottom)}};
}

}  // namespace

std::string jobEstimateJson(const JobEstimate& e) {
  Json json;
  json["seconds"] = rounded(e.seconds);
  json["burnMm"] = rounded(e.burnMm);
  json["travelMm"] = rounded(e.travelMm);
  json["dwellSeconds"] = rounded(e.dwellSeconds);
  json["bounds"] = Json{{"burn", bounds(e.burnBounds)}, {"motion", bounds(e.motionBounds)}};
  json["lines"] = e.lines;
  json["moves"] = e.moves;
  json["refusedLines"] = e.refusedLines;
  json["pauses"] = e.pauses;
  return json.dump();
}

}  // namespace orbel
