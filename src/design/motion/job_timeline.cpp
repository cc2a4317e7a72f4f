/*
 * Builds a drawable timeline by running estimateJobTime with an observer. The observer gets each
 * move as it finishes, with its start and duration. Each move is split into equal parts, one per
 * power-list value or a single part otherwise, interpolated in space and time. Powers are scaled
 * only after the run, once the highest is known.
 */
#include "design/motion/job_timeline.h"

#include <algorithm>
#include <charconv>

#include "design/motion/job_time_estimator.h"

namespace orbel {

namespace {

// The values of a power list such as "0:250:1000"; a value that does not read counts as 0.
void readPowerList(std::string_view text, std::vector<double>& out) {
  // The vector is reused from move to move, so it is emptied first.
  out.clear();
  std::size_t from = 0;
  // The `<=` lets a trailing empty part read as 0: "0:250:" gives 0, 250, 0, and an empty text
  // gives a single 0.
  while (from <= text.size()) {
    std::size_t to = text.find(':', from);
    if (to == std::string_view::npos) to = text.size();
    double v = 0;
    const std::string_view part = text.substr(from, to - from);
    const char* first = part.data();
    while (first < part.data() + part.size() && (*first == ' ' || *first == '\t' || *first == '+')) ++first;
    if (std::from_chars(first, part.data() + part.size(), v).ec != std::errc()) v = 0;
    out.push_back(v);
    from = to + 1;
  }
}

}  // namespace

std::size_t JobTimeline::segmentsStartedBy(double seconds) const {
  // Binary search by start time, which needs segments sorted by start. With starts 0, 1, 2 and
  // `seconds` = 1 it returns 2, because a segment starting exactly then counts as started.
  const auto it = std::upper_bound(segments.begin(), segments.end(), seconds,
                                   [](double t, const TimelineSegment& s) { return t < s.start; });
  return static_cast<std::size_t>(it - segments.begin());
}

JobTimeline buildJobTimeline(std::string_view program, const MotionProfile& profile, double fullPower) {
  JobTimeline timeline;
  struct Raw {
    TimelineSegment segment;
    double power;
  };
  std::vector<Raw> raw;
  std::vector<double> powers;
  double highest = 0;
  // The planner calls this as each move finishes, in time order, which keeps `raw` sorted by
  // start.
  const auto observer = [&](const GcodeMove& move, double start, double seconds) {
    if (!move.moves()) return;
    const bool burn = move.burns();
    // Only burning moves with a power list are split; every other move gives one part, with power
    // 0 for travel.
    if (burn && move.powerList.size() > 0) {
      readPowerList(move.powerList, powers);
    } else {
      powers.assign(1, burn ? move.power : 0.0);
    }
    const double parts = static_cast<double>(powers.size());
    for (std::size_t k = 0; k < powers.size(); ++k) {
      // Part k of n covers fractions k/n to (k+1)/n: three values on a 1.5 s move starting at 10 s
      // give 10–10.5, 10.5–11 and 11–11.5 s.
      const double a = static_cast<double>(k) / parts, b = static_cast<double>(k + 1) / parts;
      Raw r;
      r.segment.x0 = static_cast<float>(move.from.x + (move.to.x - move.from.x) * a);
      r.segment.y0 = static_cast<float>(move.from.y + (move.to.y - move.from.y) * a);
      r.segment.x1 = static_cast<float>(move.from.x + (move.to.x - move.from.x) * b);
      r.segment.y1 = static_cast<float>(move.from.y + (move.to.y - move.from.y) * b);
      r.segment.start = static_cast<float>(start + seconds * a);
      r.segment.end = static_cast<float>(start + seconds * b);
      // A burning part whose value is 0 or less is drawn as travel.
      r.segment.burn = burn && powers[k] > 0;
      r.power = r.segment.burn ? powers[k] : 0;
      highest = std::max(highest, r.power);
      raw.push_back(r);
    }
  };
  timeline.estimate = estimateJobTime(program, profile, observer);
  // fullPower sets a floor for the scale: with 1000 and a highest S of 800, S800 draws at 0.8.
  timeline.maxPower = std::max(fullPower, highest);
  timeline.segments.reserve(raw.size());
  for (Raw& r : raw) {
    // maxPower is 0 only when fullPower is 0 and no part burns, and then every power stays 0.
    r.segment.power = timeline.maxPower > 0 ? static_cast<float>(r.power / timeline.maxPower) : 0.f;
    timeline.segments.push_back(r.segment);
  }
  return timeline;
}

}  // namespace orbel
