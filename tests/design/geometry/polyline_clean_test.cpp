/*
 * Table-driven checks of PolylineClean::clean and cleanAll. Each row or case cleans a polyline and
 * compares the exact point list. The closed flag must pass through unchanged, and the rows pin
 * down which points go: repeats, near-duplicates, points on or very near the line through their
 * neighbours, and a closed path's repeated start. cleanAll is also expected to drop results left
 * with fewer than two points.
 */
#include "design/geometry/polyline_clean.h"

#include <gtest/gtest.h>

#include "design/geometry/point_printer.h"

namespace orbel {
namespace {

using Pts = std::vector<Point>;

TEST(PolylineCleanTest, RemovesDuplicatesClosingRepeatsAndCollinearPoints) {
  struct Row {
    const char* name;
    Polyline in;
    Pts expected;
  };
  const std::vector<Row> rows = {
      {"collinear middle", {{{0, 0}, {5, 0}, {10, 0}}, false}, {{0, 0}, {10, 0}}},
      {"closed square with repeat",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"reversal survives", {{{0, 0}, {10, 0}, {5, 0}}, false}, {{0, 0}, {10, 0}, {5, 0}}},
      {"near duplicates",
       {{{0, 0}, {0.0004, 0}, {3, 4}, {3, 4.0003}, {6, 0}}, false},
       {{0, 0}, {3, 4}, {6, 0}}},
      {"small bump within 0.002",
       {{{0, 0}, {5, 0.0015}, {10, 0}, {10, 10}}, false},
       {{0, 0}, {10, 0}, {10, 10}}},
      {"bump above 0.002 stays", {{{0, 0}, {5, 0.0025}, {10, 0}}, false}, {{0, 0}, {5, 0.0025}, {10, 0}}},
      {"closed: collinear point before the first",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, true},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"nearly collinear closed triangle stays whole",
       {{{0, 0}, {5, 0.001}, {10, 0}}, true},
       {{0, 0}, {5, 0.001}, {10, 0}}},
      {"all one point", {{{1, 1}, {1, 1}, {1, 1.0001}}, false}, {{1, 1}}},
      {"one point unchanged", {{{2, 2}}, true}, {{2, 2}}},
      {"open two points collinear walk", {{{0, 0}, {0, 1}}, false}, {{0, 0}, {0, 1}}},
  };
  // The closed flag is compared as well, so cleaning must never open or close a path, even when
  // the points collapse to one.
  for (const Row& r : rows) {
    const Polyline out = PolylineClean::clean(r.in);
    EXPECT_EQ(out.points, r.expected) << r.name;
    EXPECT_EQ(out.closed, r.in.closed) << r.name;
  }
}

// The zigzag has nothing to remove, so the whole Polyline, flag included, must come back equal. In
// the messy square, (2, 0) is collinear, (4, 4.0001) nearly repeats (4, 4), and (0, 0.0002) nearly
// repeats the start across the closing edge. Cleaning the result a second time must change
// nothing.
TEST(PolylineCleanTest, UnchangedPolylineComesBackEqualAndCleanIsIdempotent) {
  const Polyline zigzag{{{0, 0}, {1, 1}, {2, 0}, {3, 1}}, false};
  EXPECT_EQ(PolylineClean::clean(zigzag), zigzag);
  const Polyline messy{{{0, 0}, {0, 0}, {2, 0}, {4, 0}, {4, 4}, {4, 4.0001}, {0, 4}, {0, 0.0002}}, true};
  const Polyline once = PolylineClean::clean(messy);
  EXPECT_EQ(once.points, (Pts{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  EXPECT_EQ(PolylineClean::clean(once), once);
}

// The first path collapses to one point and the empty one has none, so both are dropped. The
// closed path loses its repeated (1, 1) but keeps two points, so it survives. The survivors keep
// their input order.
TEST(PolylineCleanTest, CleanAllDropsWhatFallsBelowTwoPoints) {
  const std::vector<Polyline> in = {
      {{{0, 0}, {0.0001, 0}}, false},  // collapses to one point
      {{{0, 0}, {5, 0}, {10, 0}}, false},
      {{}, true},
      {{{1, 1}, {2, 2}, {1, 1}}, true},
  };
  const std::vector<Polyline> out = PolylineClean::cleanAll(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].points, (Pts{{0, 0}, {10, 0}}));
  EXPECT_EQ(out[1].points, (Pts{{1, 1}, {2, 2}}));
  EXPECT_TRUE(out[1].closed);
}

}  // namespace
}  // namespace orbel
