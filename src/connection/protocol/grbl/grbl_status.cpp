/*
 * Parses one GRBL status report. The text between "<" and ">" is split on "|": the first piece
 * gives the state and an optional sub-state, and each later "key:value" piece fills the matching
 * field. Unknown keys and pieces without a colon are ignored, and a repeated key overwrites the
 * earlier value.
 */
#include "connection/protocol/grbl/grbl_status.h"

#include "connection/protocol/grbl/grbl_number.h"

namespace orbel {

namespace {

// Calls `each` with every piece of `text` between separators; no allocation.
template <typename Fn>
void forEachPart(QStringView text, char16_t separator, Fn&& each) {
  // Empty text still yields one empty piece, and "a,,b," yields "a", "", "b" and a trailing "".
  qsizetype start = 0;
  while (true) {
    const qsizetype end = text.indexOf(QChar(separator), start);
    if (end < 0) {
      each(text.sliced(start));
      return;
    }
    each(text.sliced(start, end - start));
    start = end + 1;
  }
}

Vec3 parseVec3(QStringView value) {
  double xyz[3] = {0, 0, 0};
  int index = 0;
  forEachPart(value, u',', [&](QStringView part) {
    // Missing coordinates stay 0 and pieces past the third are ignored, so "1.5,x" gives (1.5, 0,
    // 0).
    if (index < 3) xyz[index] = parseGrblDouble(part).value_or(0.0);
    ++index;
  });
  return Vec3{xyz[0], xyz[1], xyz[2]};
}

// Exactly two comma-separated integers; a pair with a part that is not one ("1200.5,0") is
// taken as absent whole, so a feed is never paired with a spindle value from another reading.
bool parsePair(QStringView value, std::optional<int>& first, std::optional<int>& second) {
  const qsizetype comma = value.indexOf(u',');
  // Returning false leaves both fields as they were; this happens for "5" or "1,2,3".
  if (comma < 0 || value.indexOf(u',', comma + 1) >= 0) return false;
  first = parseGrblInt(value.first(comma));
  second = parseGrblInt(value.sliced(comma + 1));
  if (!first || !second) first = second = std::nullopt;
  return true;
}

}  // namespace

std::optional<GrblStatus> GrblStatus::tryParse(QStringView line) {
  const QStringView trimmed = line.trimmed();
  if (trimmed.size() < 2 || trimmed.front() != u'<' || trimmed.back() != u'>') return std::nullopt;
  const QStringView body = trimmed.sliced(1, trimmed.size() - 2);

  GrblStatus status;
  bool first = true;
  forEachPart(body, u'|', [&](QStringView part) {
    if (first) {
      first = false;
      const qsizetype colon = part.indexOf(u':');
      if (colon >= 0) {
        status.state = grblStateFromName(part.first(colon));
        // "Hold:1" gives hold with sub-state 1, and "Door:x" gives door with no sub-state.
        status.subState = parseGrblInt(part.sliced(colon + 1));
      } else {
        status.state = grblStateFromName(part);
      }
      return;
    }
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0) return;
    const QStringView key = part.first(colon);
    const QStringView value = part.sliced(colon + 1);
    if (key == u"MPos") {
      status.machinePos = parseVec3(value);
    } else if (key == u"WPos") {
      status.workPos = parseVec3(value);
    } else if (key == u"WCO") {
      status.workOffset = parseVec3(value);
    } else if (key == u"Bf") {
      std::optional<int> a, b;
      if (parsePair(value, a, b)) {
        status.plannerFree = a;
        status.rxFree = b;
      }
    } else if (key == u"FS") {
      std::optional<int> a, b;
      if (parsePair(value, a, b)) {
        status.feed = a;
        status.spindle = b;
      }
    } else if (key == u"Pn") {
      status.pins.clear();
      // Each character is its own member, so "Pn:XYZ" gives three pins and repeated letters
      // collapse into one.
      for (QChar c : value) status.pins.insert(c);
    } else if (key == u"Ov") {
      std::vector<int> values;
      forEachPart(value, u',', [&](QStringView v) {
        // Unreadable entries are dropped, not zeroed, so "100,x,50" gives {100, 50}, and an empty
        // value still sets an empty list.
        if (const auto n = parseGrblInt(v)) values.push_back(*n);
      });
      status.overrides = std::move(values);
    }
  });
  return status;
}

}  // namespace orbel
