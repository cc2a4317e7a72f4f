/*
 * Exercises SettingsCubit on top of a real SettingsStore whose file system and write timer are
 * test doubles. Every setter must change only its own field, notify each listener once, start the
 * write timer once and update the store's latest state. A repeated or equal value must do none of
 * that. Changes must reach the file when the timer expires or on flush. The cubit also pushes two
 * process-wide values as soon as its state changes: the logger's minimum level and the curve
 * tolerance.
 */
#include "core/settings/settings_cubit.h"

#include <gtest/gtest.h>

#include "core/settings/settings_json.h"
#include "design/geometry/curve_tolerance.h"
#include "settings_test_doubles.h"

namespace orbel {
namespace {

using test::HookedFileSystem;
using test::ManualWriteTimer;

// The doubles are moved into the store, but their records are shared pointers held here. The tests
// can therefore read `starts` and `writes` after the store owns the doubles.
class SettingsCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = test::runTask(SettingsStore::openAt(
        dir.filePath(QStringLiteral("settings.json")),
        {std::make_unique<HookedFileSystem>(files), std::make_unique<ManualWriteTimer>(timer)}));
  }
  // The curve tolerance is a global that constructing or changing a cubit overwrites. Restoring
  // the default keeps one test from leaking into the next.
  void TearDown() override { CurveTolerance::setMm(CurveTolerance::kDefaultMm); }

  QTemporaryDir dir;
  test::LogCapture log;
  std::shared_ptr<ManualWriteTimer::Record> timer = std::make_shared<ManualWriteTimer::Record>();
  std::shared_ptr<HookedFileSystem::Record> files = std::make_shared<HookedFileSystem::Record>();
  std::unique_ptr<SettingsStore> store;
};

TEST_F(SettingsCubitTest, EveryOperationChangesItsFieldAndSchedulesAWrite) {
  using C = SettingsState::Changes;
  struct Row {
    const char* name;
    std::function<void(SettingsCubit&)> operation;
    C expected;
  };
  // These values are captured by reference in the row lambdas, so they must outlive `rows`.
  const ParkingLocation park{ParkingAnchor::custom, 5, 6};
  const TextDefaults text{QStringLiteral("DejaVu Sans"), QStringLiteral("Book"), 3, 1.5, 0.2, true};
  const JogPreviewDefaults jog{2, 3, 900, 4, false, 0.5};
  const WindowPlacement frame{10, 20, 810, 620, true};
  // One row per setter, with the change it should produce on a default state. Most expected values
  // echo the argument. The flow rate row instead shows clamping: 9000 KB/s is stored as the 500
  // maximum.
  const std::vector<Row> rows{
      {"setLocale",
       [](SettingsCubit& c) { c.setLocale(QStringLiteral("ko")); },
       {.locale = QStringLiteral("ko")}},
      {"setUnitSystem",
       [](SettingsCubit& c) { c.setUnitSystem(UnitSystem::mmPerSec); },
       {.unitSystem = UnitSystem::mmPerSec}},
      {"setThemeMode",
       [](SettingsCubit& c) { c.setThemeMode(ThemeMode::system); },
       {.themeMode = ThemeMode::system}},
      {"setVerboseLogging", [](SettingsCubit& c) { c.setVerboseLogging(true); }, {.verboseLogging = true}},
      {"setParking", [&](SettingsCubit& c) { c.setParking(park); }, {.parking = park}},
      {"setCurveTolerance", [](SettingsCubit& c) { c.setCurveTolerance(0.2); }, {.curveToleranceMm = 0.2}},
      {"setFlowRateLimitEnabled",
       [](SettingsCubit& c) { c.setFlowRateLimitEnabled(true); },
       {.flowRateLimitEnabled = true}},
      {"setFlowRateLimitKbps",
       [](SettingsCubit& c) { c.setFlowRateLimitKbps(9000); },
       {.flowRateLimitKbps = 500}},
      {"setFlowVerifyOnWrite",
       [](SettingsCubit& c) { c.setFlowVerifyOnWrite(true); },
       {.flowVerifyOnWrite = true}},
      {"setFlowWorkWhileWriting",
       [](SettingsCubit& c) { c.setFlowWorkWhileWriting(false); },
       {.flowWorkWhileWriting = false}},
      {"setConfirmBeforeStart",
       [](SettingsCubit& c) { c.setConfirmBeforeStart(false); },
       {.confirmBeforeStart = false}},
      {"setFirmwareEraseEeprom",
       [](SettingsCubit& c) { c.setFirmwareEraseEeprom(true); },
       {.firmwareEraseEeprom = true}},
      {"setIgnoredFirmware",
       [](SettingsCubit& c) { c.setIgnoredFirmware(QStringLiteral("v2.0.0")); },
       {.ignoredFirmware = QStringLiteral("v2.0.0")}},
      {"setIgnoredAppUpdate",
       [](SettingsCubit& c) { c.setIgnoredAppUpdate(QStringLiteral("v7.2.0")); },
       {.ignoredAppUpdate = QStringLiteral("v7.2.0")}},
      {"setTextDefaults", [&](SettingsCubit& c) { c.setTextDefaults(text); }, {.textDefaults = text}},
      {"setJogPreviewDefaults", [&](SettingsCubit& c) { c.setJogPreviewDefaults(jog); }, {.jogPreview = jog}},
      {"setDialogMaximized", [](SettingsCubit& c) { c.setDialogMaximized(true); }, {.dialogMaximized = true}},
      {"setToolStripPinned", [](SettingsCubit& c) { c.setToolStripPinned(true); }, {.toolStripPinned = true}},
      {"setSerialBaudRate",
       [](SettingsCubit& c) { c.setSerialBaudRate(QStringLiteral("COM4"), 115200); },
       {.serialBaudRates = std::map<QString, int>{{QStringLiteral("COM4"), 115200}}}},
      {"setWindowPlacement", [&](SettingsCubit& c) { c.setWindowPlacement(frame); }, {.window = frame}},
  };
  for (const Row& row : rows) {
    // A fresh cubit for each row means each one starts from defaults. The store and its timer
    // record are shared across rows, though.
    SettingsCubit cubit(SettingsState(), *store);
    std::vector<SettingsState> heard;
    auto handle = cubit.listen([&](const SettingsState& s) { heard.push_back(s); });
    // The timer record counts across all rows, so each row checks the increase rather than an
    // absolute count.
    const int startsBefore = timer->starts;
    row.operation(cubit);
    const SettingsState expected = SettingsState().copyWith(row.expected);
    EXPECT_EQ(cubit.state(), expected) << row.name;
    EXPECT_EQ(heard, std::vector<SettingsState>{expected}) << row.name;
    // Exactly one timer start per real change. The store's latest state already holds the change
    // before any file write happens.
    EXPECT_EQ(timer->starts, startsBefore + 1) << row.name;
    EXPECT_EQ(store->latest(), expected) << row.name;
    // The same value again changes nothing and schedules nothing.
    row.operation(cubit);
    // The listener list still holds only the first notification, and the timer count has not
    // moved.
    EXPECT_EQ(heard.size(), 1u) << row.name;
    EXPECT_EQ(timer->starts, startsBefore + 1) << row.name;
  }
}

// Every call here sets a value equal to the default: light theme, no locale, 50 KB/s, and a
// tolerance that ends at 0.05. The cubit compares after clamping.
TEST_F(SettingsCubitTest, AnEqualValueWritesNothing) {
  SettingsCubit cubit(SettingsState(), *store);
  cubit.setThemeMode(ThemeMode::light);
  cubit.setLocale(std::nullopt);
  cubit.setFlowRateLimitKbps(50);
  cubit.setCurveTolerance(-3);  // clamps to the 0.05 it already has
  // No write is pending, the timer was never started and the file was never touched.
  EXPECT_FALSE(store->hasPendingWrite());
  EXPECT_EQ(timer->starts, 0);
  EXPECT_EQ(files->writes, 0);
}

// The two changes before expiry are written together in one file write.
TEST_F(SettingsCubitTest, ChangesReachTheFileAfterTheDelayOrOnFlush) {
  SettingsCubit cubit(SettingsState(), *store);
  cubit.setThemeMode(ThemeMode::dark);
  cubit.setToolStripPinned(true);
  EXPECT_EQ(files->writes, 0);
  test::expire(*timer);
  EXPECT_EQ(files->writes, 1);

  cubit.setLocale(QStringLiteral("fr"));
  cubit.setLocale(std::nullopt);  // back to following the system
  // Flushing writes the pending change immediately, without waiting for the timer, and leaves
  // nothing pending. The write count reaches 2 even though the net locale change is back to none.
  test::runTask(cubit.flush());
  EXPECT_EQ(files->writes, 2);
  EXPECT_FALSE(store->hasPendingWrite());
  QFile file(dir.filePath(QStringLiteral("settings.json")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the theme and the pinned strip differ from defaults in the file. This proves the cleared
  // locale, not "fr", was what got written.
  EXPECT_EQ(SettingsJson::decodeFile(file.readAll(), QString()),
            SettingsState().copyWith({.themeMode = ThemeMode::dark, .toolStripPinned = true}));
}

// Constructing a cubit applies its initial state globally. The second, default cubit resets the
// level to info and the tolerance to 0.05, so the most recently constructed cubit wins.
TEST_F(SettingsCubitTest, DrivesTheLogLevelAndTheCurveTolerance) {
  AppLogger& logger = AppLogger::instance();
  SettingsCubit verbose(SettingsState().copyWith({.verboseLogging = true, .curveToleranceMm = 0.3}), *store);
  EXPECT_EQ(logger.minLevel(), LogLevel::debug);
  EXPECT_DOUBLE_EQ(CurveTolerance::mm(), 0.3);

  SettingsCubit cubit(SettingsState(), *store);
  EXPECT_EQ(logger.minLevel(), LogLevel::info);
  EXPECT_DOUBLE_EQ(CurveTolerance::mm(), 0.05);
  cubit.setVerboseLogging(true);
  EXPECT_EQ(logger.minLevel(), LogLevel::debug);
  cubit.setVerboseLogging(false);
  EXPECT_EQ(logger.minLevel(), LogLevel::info);

  // The tolerance is in force by the time listeners hear of the change.
  double seen = 0;
  auto handle = cubit.listen([&](const SettingsState&) { seen = CurveTolerance::mm(); });
  // 5.0 is clamped to the 0.5 ceiling before the listener runs. Below, 0.0001 is raised to the
  // 0.005 floor.
  cubit.setCurveTolerance(5.0);
  EXPECT_DOUBLE_EQ(seen, 0.5);
  cubit.setCurveTolerance(0.0001);
  EXPECT_DOUBLE_EQ(CurveTolerance::mm(), 0.005);
}

}  // namespace
}  // namespace orbel
