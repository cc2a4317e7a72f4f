// The position preview's numbers: safe starting values, steps, sliders and the beam's S word.
#include "features/job/position_preview_rules.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

using Rules = PositionPreviewRules;

TEST(PositionPreviewRulesTest, StoredDefaultsAreMadeSafe) {
  struct Row {
    JogPreviewDefaults stored;
    Rules::Values want;
  };
  // In these rows a step that is not offered (3) becomes 1, loops are clamped into 1..99 (0 to 1,
  // 500 to 99), a feed of zero or below falls back to 6000, and power is clamped into 0..10 (25 to
  // 10, −1 to 0). The sixth stored field is not among the values.
  const std::vector<Row> rows{
      {{1.0, 10, 6000, 1.0, true, 1.0}, {1, 10, 6000, 1.0, true}},
      // A step that is not offered, loops out of range, no feed, too much power.
      {{3.0, 0, 0, 25, false, 1.0}, {1, 1, 6000, 10, false}},
      {{50.0, 500, -5, -1, true, 1.0}, {50, 99, 6000, 0, true}},
      {{0.1, 99, 1200, 0.5, true, 1.0}, {0.1, 99, 1200, 0.5, true}},
  };
  for (const Row& row : rows) EXPECT_EQ(Rules::initial(row.stored), row.want);
  // Closing writes back the five values, never the manual jog step.
  const JogPreviewDefaults before{1.0, 10, 6000, 1.0, true, 5.0};
  // `stored` takes the five values and copies the sixth field from `before` (5.0 here), so closing
  // the preview never changes it.
  const JogPreviewDefaults after = Rules::stored({2, 3, 1500, 2.5, false}, before);
  EXPECT_EQ(after, (JogPreviewDefaults{2, 3, 1500, 2.5, false, 5.0}));
}

TEST(PositionPreviewRulesTest, StepsTextsLoopsAndBeam) {
  struct StepRow {
    double step;
    bool larger;
    double want;
  };
  // Steps move along the offered list: 1 goes up to 2 or down to 0.5, 50 and 0.1 are the ends and
  // stay put, an unoffered 3 moves to 1, and 10 going up gives 50, so no offered step lies between
  // them.
  for (const StepRow& row : std::vector<StepRow>{
           {1, true, 2}, {1, false, 0.5}, {50, true, 50}, {0.1, false, 0.1}, {3, true, 1}, {10, true, 50}})
    EXPECT_EQ(Rules::nextStep(row.step, row.larger), row.want) << row.step;
  EXPECT_EQ(Rules::stepText(0.5), QStringLiteral("0.5mm"));
  EXPECT_EQ(Rules::stepText(10), QStringLiteral("10mm"));

  struct LoopRow {
    const char* text;
    std::optional<int> want;
  };
  // Text is trimmed and must be a whole number of at least 1; above 99 it is clamped to 99. Zero,
  // negatives, decimals, empty text and letters give no value.
  for (const LoopRow& row : std::vector<LoopRow>{{"3", 3},
                                                 {" 12 ", 12},
                                                 {"150", 99},
                                                 {"0", std::nullopt},
                                                 {"-2", std::nullopt},
                                                 {"2.5", std::nullopt},
                                                 {"", std::nullopt},
                                                 {"x", std::nullopt}})
    EXPECT_EQ(Rules::loopsFromText(QString::fromLatin1(row.text)), row.want) << row.text;

  struct PowerRow {
    double pct;
    int s;
  };
  // The S word is ten times the percentage with power capped at 10 %: 2.5 % gives S 25, 25 % gives
  // 100, and 0.04 % gives 0.
  for (const PowerRow& row :
       std::vector<PowerRow>{{0, 0}, {1, 10}, {2.5, 25}, {10, 100}, {25, 100}, {0.04, 0}})
    EXPECT_EQ(Rules::sValue(row.pct), row.s) << row.pct;
}

TEST(PositionPreviewRulesTest, SlidersCoverTheirRangesInEitherUnit) {
  struct Row {
    UnitSystem unit;
    int position;
    double feed;
  };
  // Feeds are in mm/min. In mm/min the slider runs 0..90 over 1000..10000 in steps of 100, so 45
  // gives 5500. In mm/s it runs 0..190 over 600..12000 in steps of 60 (1 mm/s), so 90 gives 600 +
  // 90 × 60 = 6000.
  const std::vector<Row> rows{
      {UnitSystem::mmPerMin, 0, 1000}, {UnitSystem::mmPerMin, 90, 10000},  {UnitSystem::mmPerMin, 45, 5500},
      {UnitSystem::mmPerSec, 0, 600},  {UnitSystem::mmPerSec, 190, 12000}, {UnitSystem::mmPerSec, 90, 6000},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(Rules::feedFromSlider(row.unit, row.position), row.feed);
    EXPECT_EQ(Rules::sliderFromFeed(row.unit, row.feed), row.position);
  }
  // A feed above the range is clamped to the top position.
  EXPECT_EQ(Rules::sliderFromFeed(UnitSystem::mmPerMin, 50000), 90);
  // The power slider counts tenths of a percent, so position 37 is 3.7 %; 25 % is clamped to
  // position 100, the 10 % cap.
  EXPECT_EQ(Rules::sliderFromPower(25), 100);
  EXPECT_DOUBLE_EQ(Rules::powerFromSlider(37), 3.7);
}

TEST(PositionPreviewRulesTest, OutsideAllowsAHundredthOfAMillimetre) {
  struct Row {
    Rect rect;
    bool outside;
  };
  // A rectangle reaching 0.01 mm past the 100 by 100 area still counts as inside; 0.02 mm past, as
  // in the outside rows, does not.
  for (const Row& row : std::vector<Row>{{{0, 0, 100, 100}, false},
                                         {{-0.01, 0, 100, 100.01}, false},
                                         {{-0.02, 0, 50, 50}, true},
                                         {{10, 10, 100.5, 20}, true},
                                         {{10, 10, 20, 100.02}, true}})
    EXPECT_EQ(Rules::outside(row.rect, 100, 100), row.outside);
}

}  // namespace
}  // namespace orbel
