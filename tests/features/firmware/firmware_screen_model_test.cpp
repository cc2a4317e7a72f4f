// What the firmware screens show and offer for a holder state, without a window.
#include "features/firmware/firmware_screen_model.h"

#include <gtest/gtest.h>

#include "l10n/catalogue_installer.h"

namespace orbel::test {
namespace {

// Builds a bundle whose only image key is "grbl_" followed by the bundle version, so each bundle
// names exactly one image. Channel, number and channel code are taken as given.
FirmwareBundle bundle(const char* channel, int number, int code, RuvaVersion version, QString note = {}) {
  FirmwareBundle b;
  b.channel = QLatin1String(channel);
  b.number = number;
  b.channelCode = code;
  b.bundleVersion = version;
  b.binKeys = {QStringLiteral("grbl_") + version.toString()};
  b.releaseNote = std::move(note);
  return b;
}

// kLatest is release number 0, channel code 200, v3.2.0, with a release note. kPreview is preview
// number 1, code 101, v3.3.0, which is newer than kLatest.
const FirmwareBundle kLatest = bundle("release", 0, 200, {3, 2, 0}, QStringLiteral("Faster raster."));
const FirmwareBundle kPreview = bundle("preview", 1, 101, {3, 3, 0});

// Checked, with the board on `installed`, the release bundle and optionally a newer preview one.
FirmwareState checked(std::optional<BundleStatus> installed, bool withPreview = false) {
  FirmwareState s;
  s.checkPhase = FirmwareCheckPhase::done;
  s.bundles = {kLatest};
  // With withPreview the preview list holds both bundles. Otherwise it equals the release list, so
  // no preview is newer than the release.
  s.previewBundles = withPreview ? std::vector<FirmwareBundle>{kLatest, kPreview} : s.bundles;
  s.installedBundle = installed;
  return s;
}

class FirmwareScreenModelTest : public ::testing::Test {
 protected:
  // Installs the English catalogue, so the texts the model returns match the English strings in
  // the tables.
  void SetUp() override { CatalogueInstaller::install(QStringLiteral("en")); }
};

TEST_F(FirmwareScreenModelTest, PromptFollowsTheChangeOfState) {
  // current has kLatest's channel code and version. offered is one minor version behind with a
  // prompt pending. The states below each change one field of these two.
  const FirmwareState current = checked(BundleStatus{200, {3, 2, 0}});
  FirmwareState offered = checked(BundleStatus{200, {3, 1, 0}});
  offered.promptPending = true;
  FirmwareState incomplete = offered;
  incomplete.missingApps = {RuvaDeviceApp::grbl};
  FirmwareState checkingIncomplete = incomplete;
  checkingIncomplete.checkPhase = FirmwareCheckPhase::checking;
  FirmwareState busy = offered;
  busy.machineBusy = true;
  FirmwareState skipped = offered;
  // The signature has the form bundle=<channel code>:v<version>; this one matches kLatest, the
  // bundle offered.
  skipped.ignoredSignature = QStringLiteral("bundle=200:v3.2.0");
  FirmwareState asking = current;
  asking.updating = true;
  asking.verifyRetryReason = QStringLiteral("system_v1.3.0 校验不匹配");
  FirmwareState flashing = current;
  flashing.updating = true;

  // One transition: the state before, the state after, and the prompt expected for it, or none.
  struct Row {
    const char* name;
    FirmwareState before, now;
    std::optional<FirmwarePromptKind> expected;
  };
  // An unchanged offer gives no second prompt. Missing apps turn the prompt into a repair one. A
  // busy machine or a matching ignored signature holds the prompt back, and it appears once the
  // machine stops. A verify-retry reason set during a flash asks its question once. Both
  // incomplete rows give nothing, including the move from checking to done.
  const std::vector<Row> rows = {
      {"update found", FirmwareState{}, offered, FirmwarePromptKind::update},
      {"still offered: no second prompt", offered, offered, std::nullopt},
      {"already current", FirmwareState{}, current, std::nullopt},
      {"skipped version", FirmwareState{}, skipped, std::nullopt},
      {"incomplete beats update", FirmwareState{}, incomplete, FirmwarePromptKind::repair},
      {"incomplete turns up while checking: not yet", FirmwareState{}, checkingIncomplete, std::nullopt},
      {"incomplete after the check", checkingIncomplete, incomplete, std::nullopt},
      {"machine works: nothing", FirmwareState{}, busy, std::nullopt},
      {"machine stopped: the update is announced", busy, offered, FirmwarePromptKind::update},
      {"verification question", flashing, asking, FirmwarePromptKind::verifyRetry},
      {"question already asked", asking, asking, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(firmwarePromptFor(row.before, row.now), row.expected) << row.name;
  }
}

TEST_F(FirmwareScreenModelTest, DialogButtonsByState) {
  using A = FirmwareDialogAction;
  using Buttons = std::vector<FirmwareDialogButton>;
  // A failure with advanced mode and a selection still gets only dismiss and recheck, so a failure
  // takes over the whole button set.
  FirmwareState failure = checked(BundleStatus{200, {3, 1, 0}});
  failure.failure = QStringLiteral("x");
  FirmwareState success = checked(BundleStatus{200, {3, 2, 0}});
  success.succeeded = true;
  FirmwareState flashing = success;
  flashing.updating = true;
  FirmwareState checking;
  checking.checkPhase = FirmwareCheckPhase::checking;
  FirmwareState failed;
  failed.checkPhase = FirmwareCheckPhase::failed;
  // This state carries a newer preview bundle, yet its row expects only repair, with no offer of
  // the preview.
  FirmwareState incomplete = checked(BundleStatus{200, {3, 2, 0}}, true);
  incomplete.missingApps = {RuvaDeviceApp::grbl};
  FirmwareState incompleteNoPackage = incomplete;
  incompleteNoPackage.bundles.clear();
  incompleteNoPackage.previewBundles.clear();
  const FirmwareState update = checked(BundleStatus{200, {3, 1, 0}});
  FirmwareState busyUpdate = update;
  busyUpdate.machineBusy = true;
  const FirmwareState current = checked(BundleStatus{200, {3, 2, 0}});
  const FirmwareState previewOnly = checked(BundleStatus{200, {3, 2, 0}}, true);
  FirmwareState nothingOffered = current;
  nothingOffered.bundles.clear();

  // A button pairs an action with an enabled flag. Rows write false only for buttons expected to
  // be disabled.
  struct Row {
    const char* name;
    FirmwareState state;
    bool advanced, selection;
    Buttons expected;
  };
  // Empty rows mean the dialog offers no buttons during a flash or a check. Disabled buttons mark
  // an action shown but not possible now: no package to repair with, a working machine, nothing
  // offered to reflash, or no package selected in advanced mode.
  const std::vector<Row> rows = {
      {"flashing", flashing, false, false, {}},
      {"checking", checking, false, false, {}},
      {"failure", failure, true, true, {{A::dismiss}, {A::recheck}}},
      {"success", success, false, false, {{A::done}}},
      {"never checked", FirmwareState{}, false, false, {{A::retry}}},
      {"check failed", failed, false, false, {{A::retry}}},
      {"advanced with a choice", update, true, true, {{A::flashSelected}}},
      {"advanced without a choice", update, true, false, {{A::selectPackage, false}}},
      {"incomplete", incomplete, false, false, {{A::repair}}},
      {"incomplete, nothing to repair with", incompleteNoPackage, false, false, {{A::repair, false}}},
      {"update", update, false, false, {{A::ignore}, {A::updateNow}}},
      {"update while the machine works", busyUpdate, false, false, {{A::ignore}, {A::updateNow, false}}},
      {"current", current, false, false, {{A::reflash}}},
      {"current, preview newer", previewOnly, false, false, {{A::reflash}, {A::updateToPreview}}},
      {"nothing offered", nothingOffered, false, false, {{A::reflash, false}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(firmwareDialogButtons(row.state, row.advanced, row.selection), row.expected) << row.name;
  }
}

TEST_F(FirmwareScreenModelTest, StepTextCountsImagesOnlyWhenThereAreSeveral) {
  // Builds an updating state at a step. stepIndex is zero-based and stepTotal is the number of
  // images, so index 1 of 3 reads "(2/3)".
  const auto at = [](std::optional<FirmwareStep> step, int index, int total) {
    FirmwareState s;
    s.updating = true;
    s.step = step;
    s.stepIndex = index;
    s.stepTotal = total;
    return s;
  };
  // No step yet but a download target set: the text counts downloads instead, with downloadIndex 1
  // of downloadCount 3 shown as 2/3.
  FirmwareState downloading = at(std::nullopt, 0, 3);
  downloading.downloadTarget = RuvaDeviceApp::grbl;
  downloading.downloadIndex = 1;
  downloading.downloadCount = 3;
  // Counters appear only when the total is above 1; writing with a total of 1 drops the count but
  // keeps the trailing space. Verifying and the later steps never carry a count, whatever the
  // index.
  const struct {
    FirmwareState state;
    const char* text;
  } rows[] = {
      {at(std::nullopt, 0, 0), "Preparing…"},
      {downloading, "Downloading firmware (2/3)…"},
      {at(FirmwareStep::switching, 0, 3), "Entering upgrade mode…  (1/3)"},
      {at(FirmwareStep::erasing, 1, 3), "Erasing firmware area…  (2/3)"},
      {at(FirmwareStep::writing, 2, 3), "Writing firmware…  (3/3)"},
      {at(FirmwareStep::writing, 0, 1), "Writing firmware… "},
      {at(FirmwareStep::verifying, 0, 3), "Verifying firmware…"},
      {at(FirmwareStep::waitingSystem, 0, 3), "Waiting for the device to restart…"},
      {at(FirmwareStep::reconnecting, 0, 3), "Reconnecting to the device…"},
      {at(FirmwareStep::needReplug, 0, 3), "Waiting for USB to be plugged back in…"},
      {at(FirmwareStep::committing, 2, 3), "Writing firmware package info…"},
      {at(FirmwareStep::finishing, 2, 3), "Finishing up…"},
  };
  for (const auto& row : rows) EXPECT_EQ(firmwareStepText(row.state), QString::fromUtf8(row.text));

  // The second of two images, half written. The expected 55% pins how the model weights steps and
  // images; it is not the plain 50% of this image's bytes.
  FirmwareState writing = at(FirmwareStep::writing, 1, 2);
  writing.writeSent = 500;
  writing.writeTotal = 1000;
  EXPECT_EQ(firmwarePercentText(writing), QStringLiteral("55%"));
}

TEST_F(FirmwareScreenModelTest, CardRowNamesWhatTheBoardHasAndCouldGet) {
  // The board reports the current bundle, but an app is missing.
  FirmwareState incomplete = checked(BundleStatus{200, {3, 2, 0}});
  incomplete.missingApps = {RuvaDeviceApp::grbl};
  FirmwareState legacyNothingOffered = checked(std::nullopt);
  legacyNothingOffered.bundles.clear();
  // No installed bundle and channel code 255 both read as outdated firmware, with the offered
  // version when there is one. An incomplete board shows the same text without emphasis. A preview
  // board shows its version and preview number. Emphasis is expected only for the outdated and
  // older rows.
  const struct {
    const char* name;
    FirmwareState state;
    const char* text;
    bool bold;
  } rows[] = {
      {"legacy board, bundle offered", checked(std::nullopt), "Outdated firmware → v3.2.0", true},
      {"legacy channel code", checked(BundleStatus{255, {3, 9, 0}}), "Outdated firmware → v3.2.0", true},
      {"legacy board, nothing offered", legacyNothingOffered, "Outdated firmware", true},
      {"incomplete", incomplete, "Outdated firmware → v3.2.0", false},
      {"older", checked(BundleStatus{200, {3, 1, 0}}), "v3.1.0 → v3.2.0", true},
      {"preview board", checked(BundleStatus{101, {3, 3, 0}}), "v3.3.0 preview 1", false},
      {"current", checked(BundleStatus{200, {3, 2, 0}}), "v3.2.0", false},
  };
  for (const auto& row : rows) {
    const FirmwareCardRow shown = firmwareCardRow(row.state);
    EXPECT_EQ(shown.text, QString::fromUtf8(row.text)) << row.name;
    EXPECT_EQ(shown.emphasised, row.bold) << row.name;
  }
}

}  // namespace
}  // namespace orbel::test
