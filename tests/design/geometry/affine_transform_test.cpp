/*
 * Checks AffineTransform and transformPath. Arcs must map to arc segments that trace the same
 * points as mapping the original arc point by point. Lines and cubics have their points mapped,
 * and products apply in a fixed order.
 */
#include "design/geometry/affine_transform.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace orbel {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(AffineTransform, MapsArcsPointForPoint) {
  struct Row {
    const char* name;
    AffineTransform m;
  };
  const std::vector<Row> rows = {
      {"turn", AffineTransform::rotation(0.7)},
      {"stretch", AffineTransform::scaling(3, 0.25)},
      {"mirror x", AffineTransform::scaling(-1, 1)},
      {"mirror y, moved", AffineTransform::translation({5, -2}) * AffineTransform::scaling(1, -2)},
      {"shear", AffineTransform{1, 0, 0.8, 1, 0, 0}},
      {"turned mirror", AffineTransform::rotation(2.1) * AffineTransform::scaling(-0.5, 4)},
  };
  const std::vector<EllipticArcSeg> arcs = {
      {{1, 2}, 3, 3, 0, 0.3, 1.2},
      {{0, 0}, 4, 1, 0.5, -1, -2.5},
      {{-3, 1}, 2, 5, -1.2, 0, 2 * kPi},
  };
  for (const Row& r : rows) {
    for (size_t a = 0; a < arcs.size(); ++a) {
      const EllipticArcSeg& arc = arcs[a];
      const VectorPath path = transformPath(VectorPath(arc.start(), {arc}), r.m);
      const auto& got = std::get<EllipticArcSeg>(path.segs()[0]);
      const std::string at = std::string(r.name) + " arc " + std::to_string(a);
      // The mapped arc keeps the larger radius in radiusX and a positive radiusY, whatever
      // rotation, stretch or mirror the matrix holds.
      EXPECT_GE(got.radiusX, got.radiusY - 1e-12) << at;
      EXPECT_GT(got.radiusY, 0) << at;
      EXPECT_EQ(got.isFullTurn(), arc.isFullTurn()) << at;
      // Nine points from the start to the end of the sweep are compared with the original arc's
      // points mapped through the matrix.
      for (int k = 0; k <= 8; ++k) {
        const Point want = r.m.map(arc.pointAt(arc.startAngle + arc.sweep * k / 8));
        const Point is = got.pointAt(got.startAngle + got.sweep * k / 8);
        EXPECT_NEAR(is.x, want.x, 1e-9) << at << " k=" << k;
        EXPECT_NEAR(is.y, want.y, 1e-9) << at << " k=" << k;
      }
      EXPECT_NEAR(path.start().x, r.m.map(arc.start()).x, 1e-9) << at;
    }
  }
}

TEST(AffineTransform, MapsLinesAndCubicsAndComposesInOrder) {
  // The right factor applies first: (1, 0) turns a quarter to (0, 1), then moves by 10 to (10, 1).
  // Likewise the cubic's control point (2, 1) becomes (-1, 2), then (9, 2).
  const AffineTransform m = AffineTransform::translation({10, 0}) * AffineTransform::rotation(kPi / 2);
  const VectorPath path({1, 0}, {LineSeg{{2, 0}}, CubicSeg{{2, 1}, {3, 1}, {3, 0}}}, true);
  const VectorPath got = transformPath(path, m);
  EXPECT_TRUE(got.closed());
  EXPECT_NEAR(got.start().x, 10, 1e-12);
  EXPECT_NEAR(got.start().y, 1, 1e-12);
  const auto& cubic = std::get<CubicSeg>(got.segs()[1]);
  EXPECT_NEAR(cubic.c1.x, 9, 1e-12);
  EXPECT_NEAR(cubic.c1.y, 2, 1e-12);
  EXPECT_NEAR(cubic.to.x, 10, 1e-12);
  EXPECT_NEAR(cubic.to.y, 3, 1e-12);
  // A default-constructed transform leaves the path equal to itself.
  EXPECT_EQ(transformPath(path, AffineTransform{}), path);
}

}  // namespace
}  // namespace orbel
