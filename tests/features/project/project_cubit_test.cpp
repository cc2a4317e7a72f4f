/*
 * Tests ProjectCubit on a real DocumentCubit. It covers the unsaved mark, a save-and-open round
 * trip compared through generated G-code, files that fail to open, a save killed in a forked
 * child, and the timed recovery copy. Each test gets a temporary folder, whose "data" subfolder is
 * given to the cubit. ManualTimers makes the recovery timer run only when a test calls fire(). A
 * crash is modelled by destroying the cubit without closeCleanly() and building a new document and
 * cubit on the same data folder.
 */
#include "features/project/project_cubit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <csignal>

#include "design/font/font_service.h"
#include "design/gcode/gcode_background_build.h"
#include "design/geometry/curve_tolerance.h"
#include "design/io/design_file_error.h"
#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "features/firmware/manual_timers.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// The cubit's own recovery interval; the recovery test checks that the timer is started with it.
constexpr auto kMinute = ProjectCubit::kRecoveryInterval;

class ProjectCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed tolerance makes the programs built from two documents comparable as text.
    CurveTolerance::setMm(0.05);
    ASSERT_TRUE(dir.isValid());
    dataDir = dir.filePath(QStringLiteral("data"));
    doc = makeDoc();
    project = makeProject(*doc);
  }

  std::unique_ptr<DocumentCubit> makeDoc() {
    // Ids e1, e2, … are counted across every document the fixture makes.
    return std::make_unique<DocumentCubit>(
        DocumentCubit::Dependencies{{}, nullptr, [this] { return QStringLiteral("e%1").arg(++ids); }});
  }
  std::unique_ptr<ProjectCubit> makeProject(DocumentCubit& d) {
    return std::make_unique<ProjectCubit>(d, ProjectCubit::Dependencies{dataDir, timers.factory()()});
  }

  void addSquare(DocumentCubit& d, double side = 20) {
    d.addDrawnShape(std::make_shared<const ShapeElement>(
        ElementCommon{QStringLiteral("sq%1").arg(++squares), 0, {40, 40}}, ShapeType::rect, side, side, 0));
  }

  static QString gcodeOf(const DesignDocument& d) {
    // Every call uses the same fixed arguments and blocks until the build finishes, so two
    // documents are compared only by their program text.
    QFuture<GcodeBuildResult> build = buildGcodeInBackground(d, {0, 0}, QSizeF(300, 300));
    build.waitForFinished();
    return build.result().gcode;
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString dataDir;
  int ids = 0;
  int squares = 0;
  test::ManualTimers timers;
  std::unique_ptr<DocumentCubit> doc;
  std::unique_ptr<ProjectCubit> project;
};

TEST_F(ProjectCubitTest, TheUnsavedMarkFollowsTheDesignNotTheSelection) {
  EXPECT_FALSE(project->state().dirty);
  addSquare(*doc);
  EXPECT_TRUE(project->state().dirty);
  test::runTask(project->save(path(QStringLiteral("sign"))));
  EXPECT_EQ(project->state().path, path(QStringLiteral("sign.orbel")));
  EXPECT_EQ(project->name(), QStringLiteral("sign"));
  EXPECT_FALSE(project->state().dirty);
  doc->clearSelection();
  EXPECT_FALSE(project->state().dirty) << "selecting is not an edit";
  // With nothing selected the duplicate leaves the design as it was, as the single undo back to
  // clean shows; the move of the first element by 5 mm is the one edit.
  doc->duplicateSelected();
  doc->moveElements({doc->document().elements().front()->id()}, {5, 0});
  EXPECT_TRUE(project->state().dirty);
  doc->undo();
  EXPECT_FALSE(project->state().dirty) << "undone back to what was saved";
  // A new project empties the design, drops the undo history and forgets the path.
  project->newProject();
  EXPECT_TRUE(doc->document().elements().empty());
  EXPECT_FALSE(doc->canUndo());
  EXPECT_EQ(project->state().path, QString());
  EXPECT_FALSE(project->state().dirty);
}

TEST_F(ProjectCubitTest, SavedThenOpenedGivesTheSameProgramWithoutTheFontsAndPictures) {
  // The font lives only in this test's folder, and is gone before the project is opened.
  const QString font = path(QStringLiteral("Sans.ttf"));
  // The font is copied into the temporary folder, and the font service is pointed at that folder
  // only.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), font));
  FontService fonts({{dir.path()}, false, {}, 1033});
  TextElement::BuildArgs args;
  args.id = QStringLiteral("t1");
  args.fontPath = font;
  args.text = QStringLiteral("Orbel\nround trip");
  args.heightMm = 12;
  doc->addTextElement(TextElement::build(args, fonts), true);
  QImage photo(64, 48, QImage::Format_ARGB32);
  // Colours vary with position, so a wrong picture after the round trip shows in the engraving
  // program.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) photo.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) % 256, 255));
  // gone.png is never written, so opening cannot read the picture back from disk.
  doc->addImageElement(
      ImageElement::imported(QStringLiteral("img"), photo, path(QStringLiteral("gone.png"))));
  addSquare(*doc, 33.3);
  // A path made of a line and a cubic curve, so curves pass through the file too.
  doc->addDxfEntities(
      {DxfEntity{VectorPath({0, 0}, {LineSeg{{30, 10}}, CubicSeg{{35, 20}, {40, 0}, {50, 10}}}, false), 3}},
      1.5);
  const QString before = gcodeOf(doc->document());
  ASSERT_FALSE(before.isEmpty());

  test::runTask(project->save(path(QStringLiteral("job.orbel"))));
  // With the font deleted, the reopened text can only come from what the file stored.
  ASSERT_TRUE(QFile::remove(font));

  auto otherDoc = makeDoc();
  auto other = makeProject(*otherDoc);
  const DesignFileRead read = test::runTask(other->open(path(QStringLiteral("job.orbel"))));
  EXPECT_EQ(read.skippedElements, 0);
  EXPECT_EQ(gcodeOf(otherDoc->document()), before);
  EXPECT_FALSE(other->state().dirty);
  // Opening puts the file at the front of the recent list.
  EXPECT_EQ(other->state().recent.front(), path(QStringLiteral("job.orbel")));
}

TEST_F(ProjectCubitTest, AFileThatCannotBeOpenedLeavesTheDesignAsItWas) {
  addSquare(*doc);
  const DesignDocument kept = doc->document();
  struct Row {
    const char* name;
    QByteArray bytes;
    DesignFileError::Kind kind;
  };
  // One row for each kind of failure, chosen by the bytes in the file.
  const std::vector<Row> rows{
      {"not json", "{ nope", DesignFileError::Kind::notJson},
      {"not a design", "[1, 2]", DesignFileError::Kind::notADesign},
      {"wrong type", R"({"groups": [{"index": 0, "settings": {"power": "50"}}]})",
       DesignFileError::Kind::wrongType},
  };
  for (const Row& r : rows) {
    QFile f(path(QStringLiteral("bad.orbel")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(r.bytes);
    f.close();
    try {
      // Opening must throw DesignFileError; reaching the next line means it opened.
      test::runTask(project->open(f.fileName()));
      ADD_FAILURE() << r.name << " opened";
    } catch (const DesignFileError& e) {
      EXPECT_EQ(e.kind(), r.kind) << r.name;
    }
    // A failed open must leave both the design and its unsaved mark untouched.
    EXPECT_EQ(doc->document(), kept) << r.name;
    EXPECT_TRUE(project->state().dirty) << r.name;
  }
  EXPECT_THROW(test::runTask(project->open(path(QStringLiteral("missing.orbel")))), DesignFileError);
  EXPECT_EQ(doc->document(), kept);
}

TEST_F(ProjectCubitTest, AKillDuringSaveLeavesTheOldFileWhole) {
  const QString target = path(QStringLiteral("big.orbel"));
  addSquare(*doc);
  test::runTask(project->save(target));
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray oldBytes = old.readAll();
  old.close();
  // A design that takes a while to write: a noisy picture does not compress.
  QImage noise(3000, 2000, QImage::Format_ARGB32);
  quint32 seed = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    // Each pixel takes the next value of a seeded recurrence, with the top byte set so it is
    // opaque.
    for (int x = 0; x < noise.width(); ++x) row[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
  }
  doc->addImageElement(ImageElement::imported(QStringLiteral("noise"), noise, {}));
  const DesignDocument big = doc->document();
  // The forked child has its own copy of `big` and never returns to the test framework; it only
  // saves until it is killed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child saves in a loop until it is killed, so the kill lands inside a save.
    for (;;) DesignFile::save(target, big);
  }
  const QString temporary = target + QStringLiteral(".tmp");
  // A temporary file next to the target that has content means a save is under way; the wait
  // allows 60 s.
  const bool writing =
      test::waitUntil([&] { return QFileInfo(temporary).size() > 0; }, std::chrono::seconds(60));
  kill(child, SIGKILL);
  int status = 0;
  // The child is reaped so its status can show it died by the signal.
  waitpid(child, &status, 0);
  ASSERT_TRUE(writing);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Whatever the moment of the kill, the design file is one whole design: the old one, or the
  // new one when a rename had already happened.
  QFile now(target);
  ASSERT_TRUE(now.open(QIODevice::ReadOnly));
  const QByteArray bytes = now.readAll();
  // Changed bytes must be exactly the new design, compared on groups and elements only.
  if (bytes != oldBytes) {
    EXPECT_EQ(DesignFile::decode(bytes).document, DesignDocument(big.groups(), big.elements()));
  }
  EXPECT_NO_THROW(DesignFile::decode(bytes));
}

TEST_F(ProjectCubitTest, RecoveryIsOfferedAfterACrashAndNotAfterACleanExit) {
  addSquare(*doc);
  // The first edit starts the recovery timer.
  ASSERT_TRUE(timers.running());
  EXPECT_EQ(timers.running()->delay, kMinute);
  // Firing runs the timer's callback; the copy is written asynchronously, hence the wait for the
  // file.
  ASSERT_TRUE(timers.fire());
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(project->recoveryPath()); }));
  ASSERT_TRUE(test::waitUntil([&] { return timers.running() != nullptr; })) << "copies again in a minute";
  const DesignDocument crashed = doc->document();

  // A crash: the program ends without a clean exit.
  project.reset();
  doc = makeDoc();
  project = makeProject(*doc);
  ASSERT_TRUE(project->hasRecovery());
  test::runTask(project->restoreRecovery());
  EXPECT_EQ(DesignDocument(doc->document().groups(), doc->document().elements()),
            DesignDocument(crashed.groups(), crashed.elements()));
  EXPECT_TRUE(project->state().dirty) << "recovered work is not saved yet";
  // Restoring uses up the copy, so it is not offered twice.
  EXPECT_FALSE(project->hasRecovery());

  // A clean exit with unsaved changes the user let go.
  addSquare(*doc, 5);
  ASSERT_TRUE(timers.fire());
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(project->recoveryPath()); }));
  // A clean exit deletes the copy even though the changes were never saved.
  project->closeCleanly();
  EXPECT_FALSE(QFile::exists(project->recoveryPath()));
  project.reset();
  doc = makeDoc();
  project = makeProject(*doc);
  EXPECT_FALSE(project->hasRecovery());
}

TEST_F(ProjectCubitTest, SavingRemovesTheCopyAndACleanDesignIsNotCopied) {
  addSquare(*doc);
  ASSERT_TRUE(timers.fire());
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(project->recoveryPath()); }));
  test::runTask(project->save(path(QStringLiteral("a.orbel"))));
  // Saving removes the copy and stops the timer; with the design saved, writeRecovery writes
  // nothing and returns false.
  EXPECT_FALSE(QFile::exists(project->recoveryPath()));
  EXPECT_FALSE(timers.running()) << "nothing to copy while the design is saved";
  EXPECT_FALSE(test::runTask(project->writeRecovery()));
  EXPECT_FALSE(QFile::exists(project->recoveryPath()));
}

}  // namespace
}  // namespace orbel
