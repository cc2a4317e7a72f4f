/*
 * Tests the text helpers and commit rules behind the settings rows. They format numbers for fields
 * and labels, parse what the user types, and turn typed or slider values into stored settings.
 * Typed values are clamped to each setting's range. Text that cannot be parsed usually keeps the
 * current value. Parking keeps its named preset when the typed position equals where that preset
 * resolves. Slider indices map to values and back, and the language list maps stored locales to
 * menu indices.
 */
#include "core/settings/settings_row_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <QStringList>
#include <limits>

#include "core/settings/settings_number_text.h"

namespace orbel::settings_rows {
namespace {

// Used both as an expected parse result and as a non-finite input that the commit rules must
// reject or replace.
const double kInf = std::numeric_limits<double>::infinity();

TEST(SettingsNumberTextTest, FieldNumbersAreWholeOrTwoDecimals) {
  const std::vector<std::pair<double, const char*>> rows{
      {400, "400"},       {0, "0"},         {-0.0, "0"},      {75, "75"},  {200.5, "200.50"}, {0.126, "0.13"},
      {12.3456, "12.35"}, {399.999, "400"}, {-3.25, "-3.25"}, {1e-9, "0"}, {kInf, ""},
  };
  for (const auto& [value, expected] : rows) EXPECT_EQ(formatFieldNumber(value), expected) << value;
}

TEST(SettingsNumberTextTest, ShortFormDropsTrailingZerosAndPoint) {
  const std::vector<std::pair<double, const char*>> rows{
      {0.05, "0.05"},    {0.050, "0.05"}, {0.5, "0.5"},   {0.005, "0.005"}, {1.0, "1"},
      {0.1234, "0.123"}, {0.0004, "0"},   {-0.0001, "0"}, {120, "120"},
  };
  for (const auto& [value, expected] : rows) EXPECT_EQ(formatShortNumber(value), expected) << value;
}

// Surrounding spaces are trimmed, and a comma is accepted as the decimal point, but only one
// separator is allowed. Signs, exponents, "inf" and "Infinity" parse. Overflow becomes ±infinity
// and underflow becomes 0. Hex, units, a double sign and a bare exponent are refused.
TEST(SettingsNumberTextTest, TypedNumbersParseOrAreRefused) {
  struct Row {
    const char* text;
    std::optional<double> expected;  // NaN checked apart
  };
  const std::vector<Row> rows{
      {"400", 400},
      {" 12.5 ", 12.5},
      {"12,5", 12.5},
      {".5", 0.5},
      {"3.", 3},
      {"-2", -2},
      {"+7", 7},
      {"1e3", 1000},
      {"1e-400", 0},
      {"1e999", kInf},
      {"-1e999", -kInf},
      {"inf", kInf},
      {"-Infinity", -kInf},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,000.5", std::nullopt},
      {"0x10", std::nullopt},
      {"12mm", std::nullopt},
      {"--1", std::nullopt},
      {"e5", std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(parseTypedNumber(QString::fromUtf8(row.text)), row.expected) << row.text;
  // NaN never compares equal, even inside an optional, so it is checked with isnan instead of in
  // the table.
  const std::optional<double> nan = parseTypedNumber(QStringLiteral("NaN"));
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Typed X and Y are clamped into the area. A field that cannot be parsed keeps the current
// resolved coordinate. If the clamped result equals where the current preset resolves, the preset
// stays. Otherwise the location becomes custom.
TEST(SettingsRowRulesTest, ParkingFieldsCommitClampedKeepingPresetsThatDidNotMove) {
  const ParkingArea device{400, 300, true};
  const ParkingArea odd{300.333, 200, false};
  const ParkingLocation bottomRight{ParkingAnchor::bottomRight};
  const ParkingLocation topLeft{};
  const ParkingLocation center{ParkingAnchor::center};
  const ParkingLocation custom{ParkingAnchor::custom, 12, 34};
  struct Row {
    const char* name;
    ParkingLocation current;
    ParkingArea area;
    const char* x;
    const char* y;
    ParkingLocation expected;
  };
  const std::vector<Row> rows{
      {"the preset's own values keep it", bottomRight, device, "400", "0", bottomRight},
      {"one mm off is custom", bottomRight, device, "399", "0", {ParkingAnchor::custom, 399, 0}},
      {"X beyond the width clamps, and that is the preset again", bottomRight, device, "1000", "0",
       bottomRight},
      {"X beyond the width clamps to a custom place",
       topLeft,
       device,
       "1000",
       "300",
       {ParkingAnchor::custom, 400, 300}},
      {"negative clamps to 0", center, device, "-5", "150", {ParkingAnchor::custom, 0, 150}},
      {"unparsable X keeps the resolved X", center, device, "abc", "150", center},
      {"unparsable Y keeps the resolved Y, X moves",
       center,
       device,
       "100",
       "",
       {ParkingAnchor::custom, 100, 150}},
      {"infinite is unparsable", topLeft, device, "inf", "nan", topLeft},
      {"a position shown rounded is kept as the preset",
       {ParkingAnchor::topRight},
       odd,
       "300.33",
       "200",
       {ParkingAnchor::topRight}},
      {"a custom place takes the typed values",
       custom,
       device,
       "12",
       "35.5",
       {ParkingAnchor::custom, 12, 35.5}},
      {"a custom place beyond the area clamps",
       custom,
       device,
       "12",
       "999",
       {ParkingAnchor::custom, 12, 300}},
      {"decimal comma", custom, device, "1,25", "34", {ParkingAnchor::custom, 1.25, 34}},
  };
  // Trace: bottomRight resolves to (400, 0) on the device area. Typing "1000", "0" clamps to (400,
  // 0), so the preset stays. From topLeft, (400, 300) is where topRight would resolve, yet the
  // result is custom: only the current preset is kept, never another one picked. "inf" and "nan"
  // count as unparsable here, although the plain parser accepts them.
  for (const Row& row : rows) {
    EXPECT_EQ(commitParking(row.current, row.area, QString::fromUtf8(row.x), QString::fromUtf8(row.y)),
              row.expected)
        << row.name;
  }
}

// A finite value is clamped to 0.005–0.5, so 0 gives 0.005. That differs from the file decoder and
// copyWith, which turn 0 into 0.05. Non-finite values give the default 0.05. Unparsable text keeps
// the current value, while "inf" and "nan" parse and so become 0.05.
TEST(SettingsRowRulesTest, ToleranceCommitsClampedAndNonFiniteAsDefault) {
  const std::vector<std::pair<double, double>> values{
      {0.0001, 0.005}, {0.0, 0.005}, {-1, 0.005},   {1.0, 0.5},
      {0.2, 0.2},      {kInf, 0.05}, {-kInf, 0.05}, {std::nan(""), 0.05},
  };
  for (const auto& [value, expected] : values)
    EXPECT_DOUBLE_EQ(commitCurveTolerance(value), expected) << value;

  const std::vector<std::tuple<const char*, double, double>> texts{
      {"0.0001", 0.3, 0.005}, {"abc", 0.3, 0.3},  {"", 0.3, 0.3},  {" 0.1 ", 0.3, 0.1},
      {"inf", 0.3, 0.05},     {"nan", 0.3, 0.05}, {"2", 0.3, 0.5},
  };
  for (const auto& [text, current, expected] : texts) {
    EXPECT_DOUBLE_EQ(commitCurveToleranceText(QString::fromUtf8(text), current), expected) << text;
  }
}

// The ends are 0.005 at index 0 and 0.5 at index 99. Index 9 gives exactly 0.05, and 0.0123 snaps
// to index 1. Both fit even steps of 0.005. Every index must map to a value and back to itself.
TEST(SettingsRowRulesTest, ToleranceSliderSteps) {
  EXPECT_DOUBLE_EQ(toleranceAtSliderIndex(0), 0.005);
  EXPECT_DOUBLE_EQ(toleranceAtSliderIndex(99), 0.5);
  EXPECT_EQ(toleranceAtSliderIndex(9), 0.05);  // exactly the default
  for (int index = 0; index <= kToleranceSliderSteps; ++index) {
    EXPECT_EQ(toleranceSliderIndex(toleranceAtSliderIndex(index)), index);
  }
  EXPECT_EQ(toleranceSliderIndex(0.0123), 1);  // nearest step
  EXPECT_EQ(toleranceLabel(0.05), QStringLiteral("0.05mm"));
  EXPECT_EQ(toleranceLabel(0.5), QStringLiteral("0.5mm"));
}

// Typed rates are rounded, so 12.5 becomes 13, unlike the decoder's truncation, and clamped to
// 5–500. Unparsable or non-finite text keeps the current value. The slider runs 5 to 500, and 53
// snaps to the slider step whose value is 55.
TEST(SettingsRowRulesTest, RateCommitsRoundedAndClamped) {
  const std::vector<std::tuple<const char*, int, int>> texts{
      {"120", 50, 120}, {"1000", 50, 500}, {"2", 50, 5},    {"-3", 50, 5},   {"12.5", 50, 13},
      {"abc", 77, 77},  {"", 77, 77},      {"inf", 77, 77}, {"nan", 77, 77}, {" 60 ", 77, 60},
  };
  for (const auto& [text, current, expected] : texts) {
    EXPECT_EQ(commitRateLimitText(QString::fromUtf8(text), current), expected) << text;
  }
  EXPECT_EQ(rateAtSliderIndex(0), 5);
  EXPECT_EQ(rateAtSliderIndex(99), 500);
  for (int index = 0; index <= kRateSliderSteps; ++index)
    EXPECT_EQ(rateSliderIndex(rateAtSliderIndex(index)), index);
  EXPECT_EQ(rateAtSliderIndex(rateSliderIndex(53)), 55);
  EXPECT_EQ(rateLabel(50), QStringLiteral("50 KB/s"));
}

// These checks refuse a value outright instead of clamping it. Parking must be within 0 and the
// given maximum, the tolerance within its range and finite, and the rate at most 500.
TEST(SettingsRowRulesTest, FieldsAcceptOnlyNumbersInRange) {
  EXPECT_TRUE(parkingFieldAcceptable(QStringLiteral("400"), 400));
  EXPECT_FALSE(parkingFieldAcceptable(QStringLiteral("400.01"), 400));
  EXPECT_FALSE(parkingFieldAcceptable(QStringLiteral("-1"), 400));
  EXPECT_FALSE(parkingFieldAcceptable(QStringLiteral("x"), 400));
  EXPECT_TRUE(toleranceFieldAcceptable(QStringLiteral("0.005")));
  EXPECT_FALSE(toleranceFieldAcceptable(QStringLiteral("0.0001")));
  EXPECT_FALSE(toleranceFieldAcceptable(QStringLiteral("nan")));
  EXPECT_TRUE(rateFieldAcceptable(QStringLiteral("500")));
  EXPECT_FALSE(rateFieldAcceptable(QStringLiteral("501")));
}

// Index 0 means following the system. It is used both for no locale and for codes outside the
// list. Indices 1 to 10 follow kLanguageOptions in the order checked below. languageAt returns
// nothing outside 1 to 10.
TEST(SettingsRowRulesTest, LanguageEntriesFollowTheStoredLocale) {
  EXPECT_EQ(languageIndex(std::nullopt), 0);
  EXPECT_EQ(languageIndex(QStringLiteral("en")), 1);
  EXPECT_EQ(languageIndex(QStringLiteral("zh")), 2);
  EXPECT_EQ(languageIndex(QStringLiteral("ar")), 10);
  EXPECT_EQ(languageIndex(QStringLiteral("es")), 0);
  for (int index = 1; index <= 10; ++index) EXPECT_EQ(languageIndex(languageAt(index)), index);
  EXPECT_EQ(languageAt(0), std::nullopt);
  EXPECT_EQ(languageAt(11), std::nullopt);
  const QStringList names{"English", "中文",   "Deutsch",   "Français", "Italiano",
                          "日本語",  "한국어", "Português", "Русский",  "العربية"};
  for (int i = 0; i < names.size(); ++i) {
    EXPECT_EQ(QString::fromUtf8(kLanguageOptions[static_cast<std::size_t>(i)].nativeName), names[i]);
  }
}

}  // namespace
}  // namespace orbel::settings_rows
