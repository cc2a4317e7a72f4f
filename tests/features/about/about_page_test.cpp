// The About page's update button through its real control, on the real update holder over a
// scripted catalogue.
#include "features/about/about_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/ui/notice_bar.h"
#include "core/ui/screen_timers.h"
#include "features/about/update_check_button.h"
#include "features/firmware/manual_timers.h"
#include "features/shell/shell_test_rig.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// A one-entry catalogue offering a release newer than the build's 7.0.1.
const QString kNewer = QStringLiteral(
    R"([{"enable": true, "type": "release_0", "version": "7.3.0", "website": "https://ruva/7.3.0"}])");

// One record per time the page asked to open the update prompt, with its version text and whether
// it was the internal form.
struct Opened {
  QString version;
  bool internal = false;
};

class AboutPageTest : public ::testing::Test {
 protected:
  // Screen timers come from the manual factory, so the hold timer fires only when the test calls
  // fireDelayed; TearDown puts the default back.
  void SetUp() override { setScreenTimerFactory(timers.factory()); }
  void TearDown() override { setScreenTimerFactory({}); }

  // The callback records each prompt request instead of opening one, so tests read opened.
  std::unique_ptr<AboutPage> makePage() {
    auto page = std::make_unique<AboutPage>(rig.updates(),
                                            [this](QWidget*, const AppUpdateEntry& entry, bool internal) {
                                              opened.push_back({entry.version.toString(), internal});
                                            });
    // Shown at a fixed size so the button is laid out and can take mouse clicks.
    page->resize(800, 600);
    page->show();
    return page;
  }
  // Found by object name, so renaming the button's object breaks every test here.
  UpdateCheckButton* button(AboutPage& page) {
    return page.findChild<UpdateCheckButton*>(QStringLiteral("AboutUpdateButton"));
  }
  QString notice(AboutPage& page) { return NoticeBar::of(&page).text(); }

  ManualTimers timers;
  ShellRig rig;
  std::vector<Opened> opened;
};

TEST_F(AboutPageTest, ShowsTheProductAndItsVersion) {
  auto page = makePage();
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("AboutName"))->text(), QStringLiteral("Ruva Orbel"));
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("AboutVersion"))->text(),
            QStringLiteral("Version: v7.0.1"));
  EXPECT_EQ(button(*page)->text(), QStringLiteral("Check for updates"));
}

TEST_F(AboutPageTest, ATapChecksThenOffersTheUpdateOrSaysWhy) {
  struct Row {
    const char* what;
    QString entries;
    QString notice;
    std::optional<QString> offered;
  };
  // An empty entries string stands for an unreachable catalogue, as the third row's name says.
  const std::vector<Row> rows = {
      {"newer release", kNewer, QString(), QStringLiteral("v7.3.0")},
      {"nothing newer", QStringLiteral("[]"), QStringLiteral("You're on the latest version"), std::nullopt},
      {"catalogue unreachable", QString(), QStringLiteral("获取更新信息失败，请检查网络连接后重试。"),
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Rows share the fixture, so the script and the recorded prompts are reset before each one and
    // a fresh page is built.
    rig.updateScript->entries = row.entries;
    opened.clear();
    auto page = makePage();
    QTest::mouseClick(button(*page), Qt::LeftButton);
    // Waiting for the check to leave its checking phase, then pumping events, gives the page time
    // to react before its prompt or notice is read.
    ASSERT_TRUE(waitUntil([&] { return rig.updates().state().phase() != AppUpdatePhase::checking; }));
    pumpEvents(20ms);
    if (row.offered) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].version, *row.offered);
      EXPECT_FALSE(opened[0].internal);
    } else {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(notice(*page), row.notice);
    }
  }
}

TEST_F(AboutPageTest, TheButtonSpinsWhileCheckingThenCarriesTheDot) {
  rig.updateScript->entries = kNewer;
  // hold keeps the fetch pending until the repository is released below, so the checking state can
  // be seen.
  rig.updateScript->hold = true;
  auto page = makePage();
  QTest::mouseClick(button(*page), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return button(*page)->isChecking(); }));
  EXPECT_FALSE(button(*page)->isEnabled());
  EXPECT_EQ(button(*page)->text(), QStringLiteral("Checking…"));
  EXPECT_FALSE(button(*page)->hasBadge());
  // Letting the fetch finish should re-enable the button and show the dot for the newer release.
  rig.updateRepository->release();
  ASSERT_TRUE(waitUntil([&] { return !button(*page)->isChecking(); }));
  EXPECT_TRUE(button(*page)->isEnabled());
  EXPECT_TRUE(button(*page)->hasBadge());
}

TEST_F(AboutPageTest, HoldingTwoSecondsLooksForAnInternalBuildInsteadOfATap) {
  rig.updateScript->entries = kNewer;
  auto page = makePage();
  QTest::mousePress(button(*page), Qt::LeftButton);
  // fireDelayed reports whether a delayed timer of that length was pending, so this proves the
  // press armed the hold timer.
  ASSERT_TRUE(timers.fireDelayed(AboutPage::kHoldForInternal));
  QTest::mouseRelease(button(*page), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return rig.updates().state().phase() == AppUpdatePhase::done; }));
  pumpEvents(20ms);
  // Only the internal check ran: no debug build, and no normal prompt for 7.3.0.
  EXPECT_EQ(rig.updateScript->fetches, 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(notice(*page), QStringLiteral("No internal debug build update is available."));

  // A debug build offered opens the prompt in its internal form.
  rig.updateScript->entries = QStringLiteral(
      R"([{"enable": true, "type": "debug_1", "version": "7.4.0", "website": "https://ruva/7.4.0"}])");
  // The second hold is the second fetch, now finding a debug entry.
  QTest::mousePress(button(*page), Qt::LeftButton);
  ASSERT_TRUE(timers.fireDelayed(AboutPage::kHoldForInternal));
  QTest::mouseRelease(button(*page), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened[0].version, QStringLiteral("v7.4.0"));
  EXPECT_TRUE(opened[0].internal);

  // A short press is a tap.
  QTest::mousePress(button(*page), Qt::LeftButton);
  QTest::mouseRelease(button(*page), Qt::LeftButton);
  // After a short press the hold timer is no longer pending, so release cancelled it and the tap
  // ran instead.
  EXPECT_FALSE(timers.fireDelayed(AboutPage::kHoldForInternal));
  // Two internal checks and this tap make three fetches.
  ASSERT_TRUE(waitUntil([&] { return rig.updateScript->fetches == 3; }));
}

}  // namespace
}  // namespace orbel::test
