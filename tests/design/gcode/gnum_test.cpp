/*
 * Checks the number text used in G-code: gnum's fixed-point output at a given count of decimals,
 * the whole-number and one-decimal forms, and that ImageNumberWriter::appendGnum writes exactly
 * gnum's default text. The last test compares the two over a fixed list of edge values plus a
 * seeded random spread.
 */
#include "design/gcode/gnum.h"

#include "design/gcode/image_number_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace orbel {
namespace {

TEST(GnumTest, FixedPointWithoutTrailingZerosOrNegativeZero) {
  struct Row {
    double value;
    int decimals;
    const char* text;
  };
  // The rows round to the given decimals, drop trailing zeros and a bare point, and print any
  // result that rounds to zero as 0 with no sign, e.g. −0.0004 at 3 decimals.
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
  // 2999.5 rounds up to 3000, and −0.4 prints as 0, not −0.
  EXPECT_EQ(gcodeWhole(2999.5), "3000");
  EXPECT_EQ(gcodeWhole(-0.4), "0");
  EXPECT_EQ(gcodeOneDecimal(0.5), "0.5");
  // Unlike gnum, this form keeps the trailing zero.
  EXPECT_EQ(gcodeOneDecimal(2), "2.0");
}

// The fast coordinate writer must give gnum's text for every value: near rounding ties, around
// the digit tables' edges, beyond the range it handles itself, and over a seeded spread.
TEST(GnumTest, FastCoordinateWriterGivesGnumsText) {
  std::vector<double> values = {0,       -0.0,     0.0005,  -0.0005, 0.0015, 999.9995,     999.9994,
                                1000,    -1000.25, 12.3455, 0.1,     -0.001, 1e6 - 0.0005, 1e6,
                                -1e6,    123456.7, 1e9,     -3.5e12, 1e300,  0.9999,       99.9996,
                                -0.0004, 5e-324,   2.675,   1.0005};
  // A fixed seed gives the same values on every run, so a failure can be reproduced.
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> small(-1200, 1200);
  std::uniform_real_distribution<double> wide(-2e6, 2e6);
  std::uniform_int_distribution<long long> milli(-2000000, 2000000);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(small(random));
    values.push_back(wide(random));
    // Whole thousandths plus 0.0005 sit on a decimal tie at three decimals, where the double lies
    // just above or below it.
    values.push_back(double(milli(random)) / 1000 + 0.0005);  // on a tie as written in decimal
  }
  for (const double v : values) {
    std::string text;
    ImageNumberWriter::appendGnum(text, v);
    // ASSERT stops at the first mismatch; hexfloat prints the exact double that failed.
    ASSERT_EQ(text, gnum(v)) << std::hexfloat << v;
  }
}

}  // namespace
}  // namespace orbel
