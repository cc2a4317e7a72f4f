#include "features/home/geometry_entry.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

using Field = GeometryEntry::Field;

TEST(GeometryEntryTest, ShowsOneDecimalAndReadsBackWithTheAspectLock) {
  const Rect b{10, 20, 110, 60};  // 100 × 40
  EXPECT_EQ(GeometryEntry::textsFor(b), (std::array<QString, 4>{"10.0", "20.0", "100.0", "40.0"}));
  struct Row {
    std::array<QString, 4> texts;
    Field edited;
    bool locked;
    GeometryEntry::Placement expected;
  };
  const std::vector<Row> rows = {
      {{"10", "20", "50", "40"}, Field::w, true, {{10, 20}, 50, 20}},     // locked: H follows W
      {{"10", "20", "50", "40"}, Field::w, false, {{10, 20}, 50, 40}},    // unlocked: H stays
      {{"10", "20", "100", "80"}, Field::h, true, {{10, 20}, 200, 80}},   // W follows H
      {{"abc", "25", "100", "40"}, Field::x, true, {{10, 25}, 100, 40}},  // unreadable X kept
      {{"10", "20", "0", "40"}, Field::w, false, {{10, 20}, 100, 40}},    // a side must be above 0
      {{"10", "20", "-5", "40"}, Field::w, true, {{10, 20}, 100, 40}},    // locked: both fall back
      {{"1,5", "2.5", "100", "40"}, Field::x, true, {{1.5, 2.5}, 100, 40}},
      {{"inf", "nan", "100", "40"}, Field::x, true, {{10, 20}, 100, 40}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GeometryEntry::read(b, r.texts, r.edited, r.locked), r.expected)
        << r.texts[0].toStdString() << " " << r.texts[2].toStdString();
  }
  // A flat selection cannot follow an aspect: W changes alone.
  EXPECT_EQ(GeometryEntry::read({0, 0, 100, 0}, {"0", "0", "50", "0"}, Field::w, true),
            (GeometryEntry::Placement{{0, 0}, 50, 0}));
}

}  // namespace
}  // namespace orbel
