/*
 * Builds MotionProfiles by starting from the defaults and overriding them with GRBL setting
 * numbers. The settings come from a device config, from a text listing parsed as one, or from the
 * accelerations of a cached profile. Every value goes through apply, which checks it.
 */
#include "design/motion/motion_profile.h"

#include <QString>
#include <QStringList>
#include <cmath>

#include "connection/device/grbl_profile.h"
#include "connection/protocol/grbl/grbl_config.h"
#include "connection/protocol/grbl/grbl_number.h"

namespace orbel {

MotionProfile MotionProfile::makerDefault() {
  return MotionProfile{};
}

// Returns false, leaving the profile unchanged, for a non-finite value, an unknown setting number
// or an out-of-range value.
bool MotionProfile::apply(int number, double value) {
  if (!std::isfinite(value)) return false;
  // Used for settings that must be above 0: a value of 0 or less is refused.
  const auto positive = [&](double& field) {
    if (value <= 0) return false;
    field = value;
    return true;
  };
  switch (number) {
    case 11:
      // Unlike most settings, $11 accepts 0.
      if (value < 0) return false;
      junctionDeviationMm = value;
      return true;
    case 12:
      return positive(arcToleranceMm);
    case 32:
      // Any non-zero value turns laser mode on.
      laserMode = value != 0;
      return true;
    case 100:
    case 101:
    case 102:
      // Numbers 100 to 102 map to axis indices 0 to 2, so $101 sets index 1. The same mapping
      // applies to 110 and 120 below.
      return positive(stepsPerMm[static_cast<std::size_t>(number - 100)]);
    case 110:
    case 111:
    case 112:
      return positive(maxRateMmPerMin[static_cast<std::size_t>(number - 110)]);
    case 120:
    case 121:
    case 122:
      return positive(accelMmPerS2[static_cast<std::size_t>(number - 120)]);
    default:
      return false;
  }
}

MotionProfile MotionProfile::fromConfig(const GrblConfig& config) {
  MotionProfile profile = makerDefault();
  for (const auto& [number, entry] : config.entries()) {
    const auto value = parseGrblDouble(QStringView(entry.value).trimmed());
    // Values that do not parse are skipped and refusals from apply are ignored, so those settings
    // keep their defaults.
    if (value) profile.apply(number, *value);
  }
  return profile;
}

MotionProfile MotionProfile::fromListing(std::string_view text) {
  // The text is decoded as UTF-8 and split on '\n' into lines before being parsed as a config
  // listing.
  QStringList lines =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(QLatin1Char('\n'));
  return fromConfig(GrblConfig::parse(lines));
}

MotionProfile MotionProfile::fromCachedProfile(const GrblProfile& cached) {
  MotionProfile profile = makerDefault();
  // Only the three accelerations come from the cached profile. A cached value apply refuses leaves
  // the default in place.
  profile.apply(120, cached.accelX);
  profile.apply(121, cached.accelY);
  profile.apply(122, cached.accelZ);
  return profile;
}

}  // namespace orbel
