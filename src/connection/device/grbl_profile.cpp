/*
 * Converts GrblProfile to and from its stored JSON form and to a one-line log text. Reading runs a
 * depth check, then a non-throwing parse, then a helper that truncates and clamps each field. Any
 * well-formed object with a positive work area yields a profile; every other input ends in a
 * std::runtime_error carrying the reason.
 */
#include "connection/device/grbl_profile.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json/json_depth_guard.h"

namespace orbel {

namespace {

// A JSON number truncated to an int (saturating), or none when absent or not a finite number.
std::optional<int> truncated(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  // is_number is false for booleans, strings and null, so {"accelX": true} reads as absent.
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  const double t = std::trunc(value);
  // Clamping before the cast keeps out-of-range doubles away from the int conversion: 3e9 gives
  // INT_MAX, -3e9 gives INT_MIN, and -2.7 truncates to -2.
  if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}

}  // namespace

QString GrblProfile::toString() const {
  return QStringLiteral("行程 ") + QString::number(travelMaxX) + QLatin1Char('x') +
         QString::number(travelMaxY) + QStringLiteral(" mm，加速度 ") + QString::number(accelX) +
         QLatin1Char('/') + QString::number(accelY) + QLatin1Char('/') + QString::number(accelZ) +
         QStringLiteral(" mm/s²，rxBuffer=") + QString::number(rxBuffer);
}

QByteArray GrblProfile::toJson() const {
  // ordered_json keeps insertion order, so the keys come out in the order written below rather
  // than sorted.
  nlohmann::ordered_json object;
  object["travelMaxX"] = travelMaxX;
  object["travelMaxY"] = travelMaxY;
  object["accelX"] = accelX;
  object["accelY"] = accelY;
  object["accelZ"] = accelZ;
  object["rxBuffer"] = rxBuffer;
  return QByteArray::fromStdString(object.dump(2));
}

GrblProfile GrblProfile::fromJson(const QByteArray& text) {
  // Checked on the raw text before parsing, so over-deep input is refused before the parser ever
  // sees it.
  if (JsonDepthGuard::isTooDeep(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
    throw std::runtime_error(JsonDepthGuard::refusal());
  }
  // The false argument turns off parse exceptions; malformed text yields a discarded value, which
  // is tested next.
  const nlohmann::json root = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
  if (root.is_discarded()) throw std::runtime_error("not JSON");
  if (!root.is_object()) throw std::runtime_error("not a JSON object");
  const auto travelX = truncated(root, "travelMaxX");
  const auto travelY = truncated(root, "travelMaxY");
  // A fraction such as 0.5 truncates to 0 and is refused like 0 itself.
  if (!travelX || !travelY || *travelX <= 0 || *travelY <= 0)
    throw std::runtime_error("no work area in the file");
  GrblProfile profile;
  profile.travelMaxX = *travelX;
  profile.travelMaxY = *travelY;
  // Accelerations are not range-checked: a negative number passes through truncated.
  profile.accelX = truncated(root, "accelX").value_or(0);
  profile.accelY = truncated(root, "accelY").value_or(0);
  profile.accelZ = truncated(root, "accelZ").value_or(0);
  profile.rxBuffer = truncated(root, "rxBuffer").value_or(128);
  return profile;
}

}  // namespace orbel
