/*
 * Tests the value types behind the settings. SettingsState gets its defaults, value equality and
 * copyWith, which clamps and normalises as it copies. ParkingLocation resolves anchors against a
 * work area. ParkingArea chooses the area from the session size, a cached profile or a fixed
 * fallback. JogPreviewDefaults has its own partial copy.
 */
#include "core/settings/settings_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/settings/parking_area.h"

namespace orbel {
namespace {

// Zero, negative and non-finite tolerances give the 0.05 default. Other values clamp to 0.005–0.5,
// so 0.001 gives 0.005. Rates clamp to 5–500, with 5 and 500 themselves kept.
TEST(SettingsStateTest, CopyWithClampsRateAndTolerance) {
  struct Row {
    double tolerance;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Row> tolerances{{0.0, 0.05},          {-1.0, 0.05}, {inf, 0.05},    {-inf, 0.05},
                                    {std::nan(""), 0.05}, {1.0, 0.5},   {0.001, 0.005}, {0.3, 0.3}};
  for (const Row& row : tolerances) {
    EXPECT_DOUBLE_EQ(SettingsState().copyWith({.curveToleranceMm = row.tolerance}).curveToleranceMm(),
                     row.expected)
        << row.tolerance;
  }
  const std::vector<std::pair<int, int>> rates{{1000, 500}, {2, 5}, {-7, 5}, {5, 5}, {500, 500}, {77, 77}};
  for (const auto& [rate, expected] : rates) {
    EXPECT_EQ(SettingsState().copyWith({.flowRateLimitKbps = rate}).flowRateLimitKbps(), expected) << rate;
  }
}

// A region suffix is cut, so "fr_CA" gives "fr". An unsupported code clears an existing locale
// rather than keeping it. Fields left out of a copyWith keep their values.
TEST(SettingsStateTest, LocaleIsASupportedLanguageOrNone) {
  const SettingsState de = SettingsState().copyWith({.locale = QStringLiteral("de")});
  EXPECT_EQ(de.locale(), QStringLiteral("de"));
  EXPECT_EQ(SettingsState().copyWith({.locale = QStringLiteral("fr_CA")}).locale(), QStringLiteral("fr"));
  EXPECT_EQ(de.copyWith({.locale = QStringLiteral("es")}).locale(), std::nullopt);
  // clearLocale wins over a locale given at the same time.
  EXPECT_EQ(de.copyWith({.locale = QStringLiteral("ja"), .clearLocale = true}).locale(), std::nullopt);
  // An absent argument keeps the value, for the locale as for the window.
  const SettingsState placed = de.copyWith({.window = WindowPlacement{0, 0, 10, 10, false}});
  EXPECT_EQ(placed.copyWith({.verboseLogging = true}).locale(), QStringLiteral("de"));
  EXPECT_TRUE(placed.copyWith({.verboseLogging = true}).window().has_value());
}

TEST(SettingsStateTest, DefaultsAndValueEquality) {
  const SettingsState s;
  EXPECT_EQ(s.unitSystem(), UnitSystem::mmPerMin);
  EXPECT_EQ(s.themeMode(), ThemeMode::light);
  EXPECT_TRUE(s.flowWorkWhileWriting());
  EXPECT_TRUE(s.confirmBeforeStart());
  EXPECT_EQ(s.flowRateLimitKbps(), 50);
  EXPECT_DOUBLE_EQ(s.curveToleranceMm(), 0.05);
  EXPECT_EQ(s.parking(), (ParkingLocation{ParkingAnchor::topLeft, 0.0, 0.0}));
  EXPECT_EQ(s.jogPreview(), (JogPreviewDefaults{1.0, 10, 6000.0, 1.0, true, 1.0}));
  EXPECT_EQ(s.textDefaults(), (TextDefaults{QString(), QString(), 10.0, 1.0, 0.0, false}));
  // Equality is by value: explicitly setting a field to its default gives a state equal to the
  // default one. Changing any single field, even a nested one, makes it unequal.
  EXPECT_EQ(s, SettingsState().copyWith({.verboseLogging = false}));
  EXPECT_NE(s, s.copyWith({.toolStripPinned = true}));
  EXPECT_NE(s, s.copyWith({.textDefaults = TextDefaults{.style = QStringLiteral("Bold")}}));
}

// Y grows toward the back of the area. top anchors resolve to y = 300, bottom anchors to 0, and
// center to half of each side. Only custom uses the stored 12.5, 40; the other anchors ignore
// them.
TEST(ParkingTest, AnchorsResolveAgainstTheWorkArea) {
  struct Row {
    ParkingAnchor anchor;
    QPointF expected;
  };
  const QSizeF area(400.0, 300.0);
  const std::vector<Row> rows{
      {ParkingAnchor::topLeft, {0, 300}},  {ParkingAnchor::topRight, {400, 300}},
      {ParkingAnchor::bottomLeft, {0, 0}}, {ParkingAnchor::bottomRight, {400, 0}},
      {ParkingAnchor::center, {200, 150}}, {ParkingAnchor::custom, {12.5, 40}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ((ParkingLocation{row.anchor, 12.5, 40}).resolve(area), row.expected)
        << toString(row.anchor).toStdString();
  }
  EXPECT_EQ(toString(ParkingAnchor::bottomRight), QStringLiteral("ParkingAnchor.bottomRight"));
  const ParkingLocation custom{ParkingAnchor::custom, 1, 2};
  // Changing only the anchor keeps the stored coordinates.
  EXPECT_EQ(custom.copyWith(ParkingAnchor::center), (ParkingLocation{ParkingAnchor::center, 1, 2}));
}

// The session size wins and is flagged true, even when a cached profile exists. Without it, the
// cached profile is used and flagged false. With neither, a 150 × 150 fallback is used, also
// flagged false. Presets come in this fixed order, with bottom labelled front and top labelled
// back.
TEST(ParkingTest, AreaPrefersSessionThenCachedProfileThenFallback) {
  EXPECT_EQ(ParkingArea::of(QSize(410, 400), QSizeF(300.5, 200)), (ParkingArea{410, 400, true}));
  EXPECT_EQ(ParkingArea::of(std::nullopt, QSizeF(300.5, 200)), (ParkingArea{300.5, 200, false}));
  const ParkingArea fallback = ParkingArea::of(std::nullopt, std::nullopt);
  EXPECT_EQ(fallback, (ParkingArea{150, 150, false}));
  EXPECT_EQ(fallback.size(), QSizeF(150, 150));

  std::vector<std::pair<ParkingAnchor, QString>> presets;
  for (const ParkingPreset& p : ParkingArea::presets()) presets.emplace_back(p.anchor, p.labelKey);
  EXPECT_EQ(presets, (std::vector<std::pair<ParkingAnchor, QString>>{
                         {ParkingAnchor::bottomLeft, QStringLiteral("parkingFrontLeft")},
                         {ParkingAnchor::bottomRight, QStringLiteral("parkingFrontRight")},
                         {ParkingAnchor::topLeft, QStringLiteral("parkingBackLeft")},
                         {ParkingAnchor::topRight, QStringLiteral("parkingBackRight")},
                         {ParkingAnchor::center, QStringLiteral("parkingCenter")}}));
}

// The first argument replaces the feed and the optional second replaces the manual step. Passing
// nullopt for the feed keeps it, and every other field is copied unchanged.
TEST(JogPreviewDefaultsTest, CopyWithReplacesFeedAndManualStepOnly) {
  const JogPreviewDefaults base{2.0, 4, 6000.0, 3.0, false, 1.0};
  EXPECT_EQ(base.copyWith(1500.0), (JogPreviewDefaults{2.0, 4, 1500.0, 3.0, false, 1.0}));
  EXPECT_EQ(base.copyWith(std::nullopt, 0.1), (JogPreviewDefaults{2.0, 4, 6000.0, 3.0, false, 0.1}));
}

}  // namespace
}  // namespace orbel
