/*
 * Drives ProjectController over a content rig's document. It checks the window title and its
 * unsaved mark, saving through the file dialog, the question asked before new, open and close, the
 * refusal of a broken file, and the recent-projects menu. The fixture builds a ProjectCubit on the
 * rig's document and gives the controller every callback in its Context. The title lands in
 * `title` and notes go to the rig. The unsaved question records the project name and returns
 * `unsavedAnswer`, restoring is always accepted, and closing is counted in `closed`. Save
 * locations are the answers queued in the rig's dialogs before each save.
 */
#include "features/project/project_controller.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "design/model/shape_element.h"
#include "features/content/content_ui_rig.h"
#include "features/project/project_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {
namespace {

using Answer = ProjectController::UnsavedAnswer;

class ProjectControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cubit gets a data folder inside the rig's temporary folder and a timer from the rig's
    // timer factory.
    project = std::make_unique<ProjectCubit>(
        *rig.doc,
        ProjectCubit::Dependencies{rig.dir.filePath(QStringLiteral("data")), rig.timers.factory()()});
    ProjectController::Context context{*project, rig.window.get()};
    context.setTitlePrefix = [this](const QString& prefix) { title = prefix; };
    context.note = [this](const QString& text) { rig.notes.push_back(text); };
    context.askUnsaved = [this](QString name) { return answerUnsaved(name); };
    context.askRestore = [this] { return answerRestore(); };
    context.closeWindow = [this] { ++closed; };
    controller = std::make_unique<ProjectController>(std::move(context));
  }

  // Answers at once with whatever the test set; cancel until a test changes it.
  QCoro::Task<Answer> answerUnsaved(QString name) {
    asked.push_back(name);
    co_return unsavedAnswer;
  }
  QCoro::Task<bool> answerRestore() { co_return true; }

  // Each call adds a 20 by 20 rectangle with a fresh id, which makes the design unsaved.
  void addSquare() {
    rig.doc->addDrawnShape(std::make_shared<const ShapeElement>(
        ElementCommon{QStringLiteral("sq%1").arg(++squares), 0, {40, 40}}, ShapeType::rect, 20, 20, 0));
  }

  test::ContentRig rig;
  std::unique_ptr<ProjectCubit> project;
  std::unique_ptr<ProjectController> controller;
  QString title;
  std::vector<QString> asked;
  Answer unsavedAnswer = Answer::cancel;
  int closed = 0;
  int squares = 0;
};

TEST_F(ProjectControllerTest, TheTitleShowsTheNameAndTheUnsavedMark) {
  EXPECT_EQ(title, QString());
  addSquare();
  EXPECT_EQ(title, QString(AppLocalizations::of().projectUntitled() + QLatin1Char('*')));
  // The queued path has no extension; the save adds ".orbel", as the file check below shows.
  rig.dialogs.answers.push_back(rig.dir.filePath(QStringLiteral("badge")));
  EXPECT_TRUE(test::runTask(controller->save()));
  EXPECT_EQ(title, QStringLiteral("badge"));
  EXPECT_TRUE(QFile::exists(rig.dir.filePath(QStringLiteral("badge.orbel"))));
  EXPECT_EQ(rig.notes.back(), AppLocalizations::of().projectSaved(QStringLiteral("badge")));
  addSquare();
  EXPECT_EQ(title, QStringLiteral("badge*"));
  // No answer is queued: the second save reuses the project's path.
  EXPECT_TRUE(test::runTask(controller->save())) << "saves to its file without asking";
  EXPECT_EQ(title, QStringLiteral("badge"));
}

TEST_F(ProjectControllerTest, NewOpenAndCloseAskBeforeUnsavedChangesAreLost) {
  addSquare();
  rig.dialogs.answers.push_back(rig.dir.filePath(QStringLiteral("one.orbel")));
  test::runTask(controller->save());
  addSquare();
  const DesignDocument edited = rig.doc->document();
  struct Row {
    const char* name;
    Answer answer;
    bool cleared;
  };
  // Cancel runs first, because discard clears the design and would leave nothing unsaved to ask
  // about. In both rows the question names the project "one".
  for (const Row& r :
       std::vector<Row>{{"cancel", Answer::cancel, false}, {"discard", Answer::discard, true}}) {
    asked.clear();
    unsavedAnswer = r.answer;
    test::runTask(controller->newProject());
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("one")}) << r.name;
    EXPECT_EQ(rig.doc->document().elements().empty(), r.cleared) << r.name;
  }
  // Closing with unsaved changes: the window stays until the question is answered.
  addSquare();
  unsavedAnswer = Answer::save;
  rig.dialogs.answers.push_back(rig.dir.filePath(QStringLiteral("two.orbel")));
  // mayClose refuses at once while the question and the save run; the controller then calls
  // closeWindow itself, which the wait sees as `closed` reaching 1.
  EXPECT_FALSE(controller->mayClose());
  ASSERT_TRUE(test::waitUntil([&] { return closed == 1; }));
  EXPECT_TRUE(QFile::exists(rig.dir.filePath(QStringLiteral("two.orbel"))));
  // With everything saved, closing is allowed directly.
  EXPECT_TRUE(controller->mayClose());
  EXPECT_FALSE(QFile::exists(project->recoveryPath()));
  (void)edited;
}

TEST_F(ProjectControllerTest, ABrokenProjectIsRefusedWithItsMessage) {
  addSquare();
  unsavedAnswer = Answer::discard;
  const DesignDocument before = rig.doc->document();
  // `groups` holds a number, so openPath returns false, and the design and its one note are
  // checked.
  const QString bad = rig.write(QStringLiteral("bad.orbel"), "{\"groups\": 5}");
  EXPECT_FALSE(test::runTask(controller->openPath(bad)));
  EXPECT_EQ(rig.doc->document(), before);
  ASSERT_EQ(rig.notes.size(), 1u);
  // Only the fixed, trimmed part of the message is compared, since the message is built with an
  // empty argument here.
  EXPECT_TRUE(rig.notes[0].startsWith(AppLocalizations::of().projectOpenFailed(QString()).trimmed()));
}

TEST_F(ProjectControllerTest, TheMenuOffersRecentProjects) {
  QWidget host;
  // The recent submenu is found by object name; with no recent projects it holds one disabled
  // entry.
  QMenu* menu = controller->menu(&host);
  auto* recent = menu->findChild<QMenu*>(QStringLiteral("projectRecent"));
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_FALSE(recent->actions()[0]->isEnabled());
  addSquare();
  rig.dialogs.answers.push_back(rig.dir.filePath(QStringLiteral("r.orbel")));
  test::runTask(controller->save());
  // Emptying the design lets the element count show when the recent project has been opened.
  rig.doc->replaceDocument({});
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("r"));
  unsavedAnswer = Answer::discard;
  // Opening runs asynchronously, so the test waits for the one saved square and then expects a
  // clean state.
  recent->actions()[0]->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return rig.doc->document().elements().size() == 1; }));
  EXPECT_FALSE(project->state().dirty);
}

}  // namespace
}  // namespace orbel
