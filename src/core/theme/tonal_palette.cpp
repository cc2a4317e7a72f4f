/*
 * Converts between sRGB and CIE Lab under a D65 white, so a palette can be set by hue and chroma
 * and sampled at any L*. of() and lightnessOf() go from sRGB to linear light, then to XYZ, then to
 * Lab. tone() runs the reverse path. When the asked chroma falls outside the sRGB gamut, tone()
 * bisects down to the largest chroma that fits.
 */
#include "core/theme/tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orbel {

namespace {

// D65 white point, XYZ scaled to Y = 1.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

double toLinear(double channel) {
  // The sRGB transfer curve: linear below the knee, a 2.4 power above it. fromLinear() is its
  // inverse.
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double fromLinear(double channel) {
  return channel <= 0.0031308 ? channel * 12.92 : 1.055 * std::pow(channel, 1.0 / 2.4) - 0.055;
}

double labF(double t) {
  constexpr double delta = 6.0 / 29.0;
  // Cube root above (6/29)^3, and a straight line below it, so the curve has a finite slope near
  // black.
  return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

double labFInverse(double t) {
  constexpr double delta = 6.0 / 29.0;
  // Inverse of labF. Its threshold is 6/29 in f-space, which matches (6/29)^3 before the cube
  // root.
  return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29.0);
}

struct Lab {
  double l;
  double a;
  double b;
};

Lab labOf(QColor color) {
  const double r = toLinear(color.redF());
  const double g = toLinear(color.greenF());
  const double b = toLinear(color.blueF());
  // Linear sRGB to XYZ under D65. linearOf() applies the inverse matrix.
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(x / kWhiteX);
  const double fy = labF(y / kWhiteY);
  const double fz = labF(z / kWhiteZ);
  // White gives fy = 1 and so L = 116 - 16 = 100; black gives L = 0.
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Linear sRGB of a Lab colour; channels may fall outside [0, 1].
std::array<double, 3> linearOf(const Lab& lab) {
  const double fy = (lab.l + 16) / 116;
  const double fx = fy + lab.a / 500;
  const double fz = fy - lab.b / 200;
  const double x = kWhiteX * labFInverse(fx);
  const double y = kWhiteY * labFInverse(fy);
  const double z = kWhiteZ * labFInverse(fz);
  return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
          0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const std::array<double, 3>& rgb) {
  // The slack stops round-off at the gamut edge, such as a channel of 1 + 1e-12, from counting as
  // outside.
  constexpr double slack = 1e-9;
  return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -slack && c <= 1 + slack; });
}

}  // namespace

TonalPalette TonalPalette::of(QColor color) {
  const Lab lab = labOf(color);
  // The angle of (a, b) in degrees. atan2 gives (-180, 180], which is moved into [0, 360).
  double hue = std::atan2(lab.b, lab.a) * 180 / std::numbers::pi;
  if (hue < 0) hue += 360;
  return {hue, std::hypot(lab.a, lab.b)};
}

double TonalPalette::lightnessOf(QColor color) {
  return labOf(color).l;
}

QColor TonalPalette::tone(double lightness) const {
  const double l = std::clamp(lightness, 0.0, 100.0);
  const double radians = hue_ * std::numbers::pi / 180;
  auto at = [&](double chroma) {
    return linearOf({l, chroma * std::cos(radians), chroma * std::sin(radians)});
  };
  // Grey is always in gamut, so bisect between it and the asked chroma.
  double low = 0;
  // A negative chroma is treated as 0, which is grey.
  double high = std::max(0.0, chroma_);
  // A chroma that fits is used as asked. Otherwise 40 halvings narrow the boundary to within
  // chroma / 2^40, and low, the last chroma found inside, is kept.
  if (!inGamut(at(high))) {
    for (int i = 0; i < 40; ++i) {
      const double mid = (low + high) / 2;
      (inGamut(at(mid)) ? low : high) = mid;
    }
    high = low;
  }
  const std::array<double, 3> rgb = at(high);
  // The inner clamp keeps pow() away from negative input; the outer clamp covers round-off in the
  // curve.
  auto channel = [](double c) { return std::clamp(fromLinear(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(channel(rgb[0])), static_cast<float>(channel(rgb[1])),
                          static_cast<float>(channel(rgb[2])));
}

}  // namespace orbel
