/*
 * Checks the widget-free shell rules: which navigation layout a window width gets, the tint, text
 * and spinner for each connection phase, and how runtime and firmware state decide whether a lost
 * link offers to reconnect and what risk quitting carries. Each test is a table with one row per
 * case, and it streams the row's width or label into any failure so the failing case is named.
 */
#include "features/shell/shell_rules.h"

#include <gtest/gtest.h>

#include "features/device/grbl_runtime_state.h"
#include "features/firmware/firmware_state.h"
#include "l10n/app_localizations.h"

namespace orbel {
namespace {

TEST(ShellRulesTest, NavigationFollowsTheWindowWidth) {
  // The rows sit on both sides of the two thresholds, 720 and 1080. For example, 719 still gets
  // the bottom bar, while 1079 gets the plain rail.
  const std::vector<std::pair<int, ShellNavLayout>> rows = {
      {360, ShellNavLayout::bottomBar},     {719, ShellNavLayout::bottomBar},
      {720, ShellNavLayout::rail},          {1079, ShellNavLayout::rail},
      {1080, ShellNavLayout::extendedRail}, {2560, ShellNavLayout::extendedRail}};
  for (const auto& [width, layout] : rows) EXPECT_EQ(shellNavLayoutFor(width), layout) << width;
}

TEST(ShellRulesTest, EachConnectionPhaseHasItsTintTextAndSpinner) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  struct Row {
    ConnectionPhase phase;
    IndicatorTint tint;
    const char* text;
    bool spins;
  };
  // Only the connecting phase spins. Disconnected maps to the lost tint and the "Connection lost"
  // text, while idle maps to the no-device text.
  const std::vector<Row> rows = {
      {ConnectionPhase::connected, IndicatorTint::connected, "Connected", false},
      {ConnectionPhase::connecting, IndicatorTint::connecting, "Connecting...", true},
      {ConnectionPhase::disconnected, IndicatorTint::lost, "Connection lost", false},
      {ConnectionPhase::error, IndicatorTint::failed, "Connection failed", false},
      {ConnectionPhase::idle, IndicatorTint::idle, "No device connected", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(indicatorTintFor(row.phase), row.tint) << toString(row.phase).toStdString();
    EXPECT_EQ(indicatorText(row.phase, en), QString::fromUtf8(row.text));
    EXPECT_EQ(indicatorSpins(row.phase), row.spins);
  }
  // The tooltip wraps the indicator text with the hint that a tap opens the Device page. The shell
  // test checks the same tooltip shape on the live indicator.
  EXPECT_EQ(en.connectionIndicatorTooltip(indicatorText(ConnectionPhase::connected, en)),
            QStringLiteral("Connected (tap to open the Device page)"));
}

// What the machine is doing decides whether a lost link asks to reconnect and whether quitting
// needs a question.
TEST(ShellRulesTest, RunningWorkDecidesTheLostLinkAndQuitReactions) {
  struct Row {
    const char* what;
    std::function<void(GrblRuntimeState&, FirmwareState&)> set;
    bool offersReconnect;
    CloseRisk risk;
  };
  // Uploading and its reconnecting step offer no reconnect and count as an upload risk. A working
  // offline job offers reconnect and carries no risk. When streaming and flashing are both set,
  // flashing decides both answers.
  const std::vector<Row> rows = {
      {"idle", [](GrblRuntimeState&, FirmwareState&) {}, true, CloseRisk::none},
      {"streaming", [](GrblRuntimeState& r, FirmwareState&) { r.streaming = true; }, true,
       CloseRisk::streaming},
      {"framing", [](GrblRuntimeState& r, FirmwareState&) { r.jogPreviewing = true; }, true,
       CloseRisk::framing},
      {"uploading", [](GrblRuntimeState& r, FirmwareState&) { r.offlinePhase = OfflineJobPhase::uploading; },
       false, CloseRisk::uploading},
      {"upload reconnecting",
       [](GrblRuntimeState& r, FirmwareState&) { r.offlinePhase = OfflineJobPhase::reconnecting; }, false,
       CloseRisk::uploading},
      // A stored job runs on without the program.
      {"offline job working",
       [](GrblRuntimeState& r, FirmwareState&) { r.offlinePhase = OfflineJobPhase::working; }, true,
       CloseRisk::none},
      {"flashing", [](GrblRuntimeState&, FirmwareState& f) { f.updating = true; }, false,
       CloseRisk::flashing},
      {"flashing beats streaming",
       [](GrblRuntimeState& r, FirmwareState& f) {
         r.streaming = true;
         f.updating = true;
       },
       false, CloseRisk::flashing},
  };
  for (const Row& row : rows) {
    // Each row starts from default-constructed states, so the only thing that differs from the
    // idle row is what that row's setter changes.
    GrblRuntimeState runtime;
    FirmwareState firmware;
    row.set(runtime, firmware);
    EXPECT_EQ(lostLinkOffersReconnect(runtime, firmware), row.offersReconnect) << row.what;
    EXPECT_EQ(closeRiskFor(runtime, firmware), row.risk) << row.what;
  }
}

}  // namespace
}  // namespace orbel
