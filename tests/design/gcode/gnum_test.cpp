#include "design/gcode/gnum.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbel {
namespace {

TEST(GnumTest, FixedPointWithoutTrailingZerosOrNegativeZero) {
  struct Row {
    double value;
    int decimals;
    const char* text;
  };
  const std::vector<Row> rows = {
      {12.0, 3, "12"},   {12.5, 3, "12.5"},      {0.12345, 3, "0.123"}, {-0.0004, 3, "0"},
      {1e-7, 3, "0"},    {-0.0001, 3, "0"},      {3.10, 3, "3.1"},      {100, 3, "100"},
      {-2.5, 4, "-2.5"}, {0.00005, 4, "0.0001"}, {-0.00004, 4, "0"},    {1234567.8915, 3, "1234567.891"},
      {10.4, 3, "10.4"}, {-0.0, 3, "0"},         {0.9996, 3, "1"},      {-12.3456, 3, "-12.346"},
      {1000, 0, "1000"}, {-0.5, 3, "-0.5"},
  };
  for (const Row& r : rows) EXPECT_EQ(gnum(r.value, r.decimals), r.text) << r.value << " @" << r.decimals;
}

TEST(GnumTest, WholeNumbersAndDwellTimes) {
  EXPECT_EQ(gcodeWhole(6000), "6000");
  EXPECT_EQ(gcodeWhole(2999.5), "3000");
  EXPECT_EQ(gcodeWhole(-0.4), "0");
  EXPECT_EQ(gcodeOneDecimal(0.5), "0.5");
  EXPECT_EQ(gcodeOneDecimal(2), "2.0");
}

}  // namespace
}  // namespace orbel
