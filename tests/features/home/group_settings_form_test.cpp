/*
 * Checks the form's conversions between stored group settings and shown text. Feed rate is stored
 * per minute and shown in the chosen unit, loops and other numbers are read from text, and the
 * scan interval maps to a slider position.
 */
#include "features/home/group_settings_form.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(GroupSettingsFormTest, SpeedShowsAndReadsInTheSettingsUnit) {
  EXPECT_EQ(GroupSettingsForm::speedText(6000, UnitSystem::mmPerSec), "100.0");
  EXPECT_EQ(GroupSettingsForm::speedText(6000, UnitSystem::mmPerMin), "6000");
  EXPECT_EQ(GroupSettingsForm::speedSuffix(UnitSystem::mmPerSec), "mm/s");
  struct Row {
    QString text;
    UnitSystem unit;
    std::optional<double> stored;
  };
  // Stored speed is in mm/min, so 50 mm/s × 60 = 3000. " 12,5 " is trimmed, read with a comma
  // decimal and stored as 12.5 × 60 = 750. Zero, negative and non-numeric text all read as
  // nullopt.
  const std::vector<Row> rows = {
      {"50", UnitSystem::mmPerSec, 3000}, {"1500", UnitSystem::mmPerMin, 1500},
      {"0", UnitSystem::mmPerSec, {}},    {"-1", UnitSystem::mmPerMin, {}},
      {"fast", UnitSystem::mmPerMin, {}}, {" 12,5 ", UnitSystem::mmPerSec, 750},
  };
  for (const Row& r : rows)
    EXPECT_EQ(GroupSettingsForm::readSpeed(r.text, r.unit), r.stored) << r.text.toStdString();
}

TEST(GroupSettingsFormTest, LoopsAreWholeAndPositiveOtherNumbersAnything) {
  struct Row {
    QString text;
    std::optional<int> loops;
    std::optional<double> number;
  };
  // Loops must be whole and above 0. readNumber accepts zero and negatives too, and rejects only
  // unreadable or empty text.
  const std::vector<Row> rows = {{"3", 3, 3},      {"0", {}, 0},  {"-1", {}, -1},
                                 {"2.5", {}, 2.5}, {"x", {}, {}}, {"", {}, {}}};
  for (const Row& r : rows) {
    EXPECT_EQ(GroupSettingsForm::readLoops(r.text), r.loops) << r.text.toStdString();
    EXPECT_EQ(GroupSettingsForm::readNumber(r.text), r.number) << r.text.toStdString();
  }
}

TEST(GroupSettingsFormTest, ScanIntervalSliderCoversFifteenStepsAndClampsTheShownValue) {
  struct Row {
    double stored;
    int step;
    QString text;
  };
  // The slider runs from 0.05 mm at step 0 to 0.20 mm at step 15 in 0.01 mm steps, so step 5 is
  // 0.10. Values outside are clamped to the ends: 0.01 shows 0.05 mm and 0.5 shows 0.20 mm.
  const std::vector<Row> rows = {{0.05, 0, "0.05 mm"},
                                 {0.1, 5, "0.10 mm"},
                                 {0.2, 15, "0.20 mm"},
                                 {0.01, 0, "0.05 mm"},
                                 {0.5, 15, "0.20 mm"}};
  for (const Row& r : rows) {
    EXPECT_EQ(GroupSettingsForm::scanStep(r.stored), r.step) << r.stored;
    EXPECT_EQ(GroupSettingsForm::scanText(GroupSettingsForm::shownScanInterval(r.stored)), r.text);
  }
  EXPECT_DOUBLE_EQ(GroupSettingsForm::scanIntervalAt(5), 0.1);
  // The summary rounds to whole numbers: 1234.6 gives F1235 and 55.4 gives P55%.
  EXPECT_EQ(GroupSettingsForm::summary(GroupSettings{.feedRate = 1234.6, .power = 55.4}), "F1235 P55%");
}

}  // namespace
}  // namespace orbel
