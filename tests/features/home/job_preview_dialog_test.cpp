/*
 * Drives the job preview end to end. A fixture builds the home page over a real document and
 * settings, and each test adds rectangles, opens the preview through its app-bar button and waits
 * for the background build. It then reads the timeline, labels, slider and view. The page asks for
 * the engraver's motion profile through a callback that returns `deviceProfile`, so a test must
 * set that member before opening. `programSeconds` builds and estimates the same program
 * separately to check the dialog's timing.
 */
#include "features/home/job_preview_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "core/settings/settings_cubit.h"
#include "design/canvas/job_preview_view.h"
#include "design/gcode/gcode_background_build.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "design/motion/job_time_estimator.h"
#include "features/home/home_page.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

// The job preview opened from the home page's app bar, over the real document holder and the real
// background build: what it shows follows the slider, Play and the newest edit of the design.
namespace orbel {
namespace {

class JobPreviewDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English catalogue is installed first so label texts can be compared with
    // AppLocalizations strings.
    CatalogueInstaller::install(QStringLiteral("en"));
    CurveTolerance::setMm(0.05);
    store = test::runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    // Element ids come from the `ids` counter, giving "n1", "n2" and so on in order of creation.
    doc = std::make_unique<DocumentCubit>(
        DocumentCubit::Dependencies{{}, nullptr, [this] { return QStringLiteral("n%1").arg(++ids); }});
    HomePage::Dependencies deps{*doc, *settings};
    // The callback reads `deviceProfile` when it is called. While the profile is empty, the
    // preview labels its timing with the default profile, as the first test expects.
    deps.motionProfile = [this] { return deviceProfile; };
    page = std::make_unique<HomePage>(deps);
    page->resize(1100, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }

  // Adds one rectangle without a selection left over. A 100 × 40 rectangle adds its perimeter, 2 ×
  // (100 + 40) = 280 mm, to the burn length.
  void addRect(const QString& id, double x, double y, double w, double h) {
    doc->addDrawnShape(
        std::make_shared<const ShapeElement>(ElementCommon{id, 0, {x, y}}, ShapeType::rect, w, h, 0));
    doc->clearSelection();
  }

  // Returns null after a failed expectation, so callers must ASSERT on the result. It waits until
  // the build ends so the timeline is ready to read.
  JobPreviewDialog* open() {
    auto* button = page->findChild<QToolButton*>(QStringLiteral("homeJobPreviewButton"));
    EXPECT_NE(button, nullptr);
    if (!button) return nullptr;
    button->click();
    auto* dialog = page->findChild<JobPreviewDialog*>();
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
      EXPECT_TRUE(test::waitUntil([&] { return !dialog->building(); }));
    }
    return dialog;
  }

  template <typename T>
  T* find(QWidget* in, const char* name) {
    T* w = in->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // The time the estimator gives for the program a job of the document sends.
  double programSeconds(const MotionProfile& profile) {
    // The park point and the build both use a 150 × 150 area. The build is awaited before its
    // bytes are handed to the estimator with the given profile.
    const QPointF park = settings->state().parking().resolve(QSizeF(150, 150));
    QFuture<GcodeBuildResult> build =
        buildGcodeInBackground(doc->document(), {park.x(), park.y()}, QSizeF(150, 150));
    build.waitForFinished();
    const QByteArray& bytes = build.result().bytes;
    return estimateJobTime(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           profile)
        .seconds;
  }

  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<DocumentCubit> doc;
  std::unique_ptr<HomePage> page;
  std::optional<MotionProfile> deviceProfile;
  int ids = 0;
};

TEST_F(JobPreviewDialogTest, TheSliderPlaysTheJobForward) {
  addRect("wide", 60, 50, 100, 40);
  JobPreviewDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  const JobTimeline* timeline = dialog->timeline();
  ASSERT_NE(timeline, nullptr);
  const double total = timeline->estimate.seconds;
  // A job longer than a second keeps the quarter and half points of the rows apart.
  ASSERT_GT(total, 1.0);
  EXPECT_NEAR(timeline->estimate.burnMm, 280, 0.5);
  EXPECT_EQ(find<QLabel>(dialog, "jobPreviewLengths")->text().left(11), QStringLiteral("Burn 280 mm"));
  EXPECT_TRUE(find<QLabel>(dialog, "jobPreviewStatus")->text().startsWith(QStringLiteral("about ")));
  EXPECT_EQ(find<QLabel>(dialog, "jobPreviewProfile")->text(),
            AppLocalizations::of().jobPreviewDefaultProfile());

  auto* slider = find<QSlider>(dialog, "jobPreviewSlider");
  JobPreviewView* view = dialog->view();
  const std::size_t segments = timeline->segments.size();
  // It opens on the finished job.
  EXPECT_EQ(slider->value(), JobPreviewDialog::kSliderSteps);
  EXPECT_EQ(view->segmentsDone(), segments);

  struct Row {
    int step;
    double seconds;
  };
  // The rows take the slider as linear over kSliderSteps, with step 250 a quarter of the job and
  // 500 half of it.
  const std::vector<Row> rows = {
      {0, 0}, {250, total / 4}, {500, total / 2}, {JobPreviewDialog::kSliderSteps, total}};
  std::size_t before = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    slider->setFocus();
    slider->setValue(row.step);
    EXPECT_NEAR(view->time(), row.seconds, 1e-9);
    // Exactly the segments that ended by then are drawn whole.
    std::size_t ended = 0;
    // Counts the segments whose end time is no later than the slider time, the number the view
    // should show whole.
    for (const TimelineSegment& s : timeline->segments) ended += s.end <= row.seconds ? 1 : 0;
    EXPECT_EQ(view->segmentsDone(), ended);
    // The count of finished segments must never drop as the slider moves forward.
    EXPECT_GE(view->segmentsDone(), before);
    before = view->segmentsDone();
  }
  EXPECT_EQ(before, segments);

  // Keys move it too.
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(view->time(), 0);
  EXPECT_EQ(view->segmentsDone(), 0u);
  QTest::keyClick(slider, Qt::Key_PageUp);
  // One PageUp from zero moves the job by a twentieth of its length.
  EXPECT_NEAR(view->time(), total / 20, 1e-9);
}

TEST_F(JobPreviewDialogTest, PlayRunsTheWholeJobInAFewSecondsAndStops) {
  addRect("wide", 60, 50, 100, 40);
  JobPreviewDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  const double total = dialog->timeline()->estimate.seconds;
  auto* play = find<QToolButton>(dialog, "jobPreviewPlayButton");
  ASSERT_TRUE(play->isEnabled());
  // Play pressed at the end of the job starts it again from zero.
  play->click();  // at the end: starts over
  EXPECT_TRUE(dialog->playing());
  EXPECT_EQ(dialog->time(), 0);
  EXPECT_EQ(play->toolTip(), AppLocalizations::of().jobPreviewPause());
  // The rate is job seconds per wall second and never below 1. A short job plays in real time, and
  // a long one is squeezed into kPlaySeconds. For example, a 40 s job with a 4 s play time gives
  // rate 10, so 0.5 s of playback moves 5 s.
  const double rate = std::max(1.0, total / JobPreviewDialog::kPlaySeconds);
  dialog->advancePlayback(0.5);
  EXPECT_NEAR(dialog->time(), 0.5 * rate, 1e-9);
  EXPECT_NEAR(find<QSlider>(dialog, "jobPreviewSlider")->value(),
              0.5 * rate / total * JobPreviewDialog::kSliderSteps, 1.0);
  // A full kPlaySeconds more goes past the end. The time stops exactly at the total and playback
  // ends.
  dialog->advancePlayback(JobPreviewDialog::kPlaySeconds);
  EXPECT_EQ(dialog->time(), total);
  EXPECT_FALSE(dialog->playing());
  EXPECT_EQ(play->toolTip(), AppLocalizations::of().jobPreviewPlay());
}

TEST_F(JobPreviewDialogTest, ShowsTheNewestDesignAndTheEngraversOwnTiming) {
  MotionProfile slow = MotionProfile::makerDefault();
  // Very low acceleration and a tiny junction deviation slow the job. The test requires it to run
  // over 5% longer than the maker default.
  slow.accelMmPerS2 = {50, 50, 50};
  slow.junctionDeviationMm = 0.001;
  deviceProfile = slow;
  addRect("wide", 60, 50, 100, 40);
  JobPreviewDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(find<QLabel>(dialog, "jobPreviewProfile")->text(),
            AppLocalizations::of().jobPreviewDeviceProfile());
  EXPECT_NEAR(dialog->timeline()->estimate.seconds, programSeconds(slow), 1e-9);
  EXPECT_GT(dialog->timeline()->estimate.seconds, programSeconds(MotionProfile::makerDefault()) * 1.05);

  // Two edits in a row: whatever order the builds finish in, the preview ends on the last.
  addRect("square", 20, 20, 20, 20);
  addRect("tall", 100, 20, 10, 60);
  ASSERT_TRUE(test::waitUntil([&] { return !dialog->building(); }));
  EXPECT_NEAR(dialog->timeline()->estimate.burnMm, 280 + 80 + 140, 0.5);
  EXPECT_NEAR(dialog->timeline()->estimate.seconds, programSeconds(slow), 1e-9);

  // Nothing left to engrave.
  doc->clearAll();
  ASSERT_TRUE(test::waitUntil([&] { return !dialog->building(); }));
  EXPECT_EQ(find<QLabel>(dialog, "jobPreviewStatus")->text(), AppLocalizations::of().jobPreviewNothing());
  EXPECT_FALSE(find<QSlider>(dialog, "jobPreviewSlider")->isEnabled());
}

}  // namespace
}  // namespace orbel
