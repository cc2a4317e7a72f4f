/*
 * A plain three-coordinate value type that compares member by member and copies with chosen
 * coordinates replaced.
 */
#pragma once

#include <optional>

namespace orbel {

// A machine position in millimetres.
struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;

  bool operator==(const Vec3&) const = default;
  Vec3 copyWith(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                std::optional<double> z = std::nullopt) const {
    // v.copyWith(std::nullopt, 5.0) changes only y.
    return {x.value_or(this->x), y.value_or(this->y), z.value_or(this->z)};
  }
};

}  // namespace orbel
