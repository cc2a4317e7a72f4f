/*
 * Checks conversion between the stored rate in millimetres per minute and the chosen display unit,
 * and the text formatRate gives for it. Only mm/s changes the value, by a factor of 60: 6000
 * mm/min is 100 mm/s.
 */
#include "core/units/unit_system.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(UnitSystemTest, ConvertsOnlyForMmPerSecond) {
  EXPECT_DOUBLE_EQ(fromMmPerMin(UnitSystem::mmPerSec, 6000.0), 100.0);
  EXPECT_DOUBLE_EQ(toMmPerMin(UnitSystem::mmPerSec, 100.0), 6000.0);
  EXPECT_DOUBLE_EQ(fromMmPerMin(UnitSystem::mmPerMin, 1234.5), 1234.5);
  EXPECT_DOUBLE_EQ(toMmPerMin(UnitSystem::mmPerMin, 1234.5), 1234.5);
  EXPECT_STREQ(unitSystemName(UnitSystem::mmPerMin), "mmPerMin");
  EXPECT_STREQ(unitSystemName(UnitSystem::mmPerSec), "mmPerSec");
}

TEST(UnitSystemTest, FormatRateHasNoDecimalsAndItsUnit) {
  struct Row {
    UnitSystem unit;
    double mmPerMin;
    const char* expected;
  };
  // In mm/s, 90 mm/min is exactly 1.5 and must print 2. In mm/min, -0.2 rounds to zero and must
  // print without a sign.
  const std::vector<Row> rows{
      {UnitSystem::mmPerSec, 6000.0, "100 mm/s"},    {UnitSystem::mmPerMin, 6000.0, "6000 mm/min"},
      {UnitSystem::mmPerSec, 100.0, "2 mm/s"},  // 1.67 rounds to 2
      {UnitSystem::mmPerSec, 90.0, "2 mm/s"},   // a half rounds away from zero
      {UnitSystem::mmPerMin, 1499.4, "1499 mm/min"}, {UnitSystem::mmPerMin, -0.2, "0 mm/min"},  // never "-0"
      {UnitSystem::mmPerMin, 0.0, "0 mm/min"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(formatRate(row.unit, row.mmPerMin), QString::fromUtf8(row.expected)) << row.mmPerMin;
  }
}

}  // namespace
}  // namespace orbel
