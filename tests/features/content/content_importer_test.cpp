/*
 * Drives the content importer through the rig's scripted dialogs and real document. Each test
 * queues dialog answers, runs a tool's coroutine to completion with test::runTask, then checks the
 * design, the notes shown and the size offers recorded. Failure rows compare the whole document
 * against a snapshot to show nothing changed. The drop tests put a real home page in front; its
 * drop callback hands the paths to the importer and parks the returned task so the test can finish
 * it before checking.
 */
#include "features/content/content_importer.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "features/content/content_ui_rig.h"
#include "features/content/dxf_samples.h"
#include "features/home/home_page.h"
#include "l10n/app_localizations.h"

namespace orbel {
namespace {

class ContentImporterTest : public ::testing::Test {
 protected:
  test::ContentRig rig;

  const std::vector<ElementPtr>& elements() const { return rig.doc->document().elements(); }
  // Bounds of every element together, or an empty Rect when the document gives none, as for an
  // empty design.
  Rect drawingBounds() const {
    std::optional<Rect> b;
    std::vector<QString> ids;
    for (const ElementPtr& e : elements()) ids.push_back(e->id());
    return rig.doc->boundsOf(ids).value_or(Rect{});
  }
};

// A 1200 × 800 pixel picture comes in at 120 × 80 mm, ten pixels per millimetre, and ends up
// selected in a group of the image type.
TEST_F(ContentImporterTest, ThePictureToolAddsThePictureInANewImageGroup) {
  rig.dialogs.answers.push_back(rig.writePng(QStringLiteral("photo.png"), {1200, 800}));
  test::runTask(rig.importer->importImageTool());
  ASSERT_EQ(elements().size(), 1u);
  const auto* image = elements()[0]->as<ImageElement>();
  ASSERT_NE(image, nullptr);
  EXPECT_DOUBLE_EQ(image->outputWidth(), 120);
  EXPECT_DOUBLE_EQ(image->outputHeight(), 80);
  EXPECT_EQ(rig.doc->document().groupByIndex(image->groupIndex())->type, GroupType::image);
  EXPECT_EQ(rig.doc->document().selectedIds(), std::vector<QString>{image->id()});
  EXPECT_TRUE(rig.dialogs.lastExtensions.contains(QStringLiteral("png")));
  EXPECT_TRUE(rig.notes.empty());
}

TEST_F(ContentImporterTest, TheDrawingToolOffersASizeForDrawingsFarFromTheWorkArea) {
  struct Row {
    const char* name;
    double width;
    double height;
    bool autoSize;
    std::optional<ImportSizeIssue> offered;
    double expectedWidth;
  };
  // A 400-wide drawing resized to 75 means a factor of 0.1875, and 20 × 25 scaled to 60 wide a
  // factor of 3. When askSize answers false the drawing keeps its own 400, and a drawing that fits
  // gets no offer.
  const std::vector<Row> rows{
      {"too large, resized", 400, 200, true, ImportSizeIssue::tooLarge, 75},
      {"too large, kept", 400, 200, false, ImportSizeIssue::tooLarge, 400},
      {"too small, resized", 20, 25, true, ImportSizeIssue::tooSmall, 60},
      {"fits", 100, 50, true, std::nullopt, 100},
  };
  for (const Row& r : rows) {
    rig.doc->replaceDocument({});
    rig.fits.clear();
    rig.autoSize = r.autoSize;
    rig.dialogs.answers.push_back(rig.write(QStringLiteral("d.dxf"), test::dxfLine(r.width, r.height)));
    test::runTask(rig.importer->importDxfTool());
    ASSERT_EQ(rig.fits.size(), r.offered ? 1u : 0u) << r.name;
    if (r.offered) EXPECT_EQ(rig.fits[0].issue, *r.offered) << r.name;
    ASSERT_EQ(elements().size(), 1u) << r.name;
    EXPECT_NE(elements()[0]->as<DxfElement>(), nullptr);
    EXPECT_NEAR(drawingBounds().width(), r.expectedWidth, 1e-6) << r.name;
  }
}

TEST_F(ContentImporterTest, ABrokenFileLeavesTheDesignAsItWasAndSaysWhy) {
  rig.dialogs.answers.push_back(rig.writePng(QStringLiteral("keep.png"), {100, 100}));
  test::runTask(rig.importer->importImageTool());
  // A picture is imported first, so the snapshot is not an empty design and a failed import that
  // disturbed it would show.
  const DesignDocument before = rig.doc->document();
  const AppLocalizations& l = AppLocalizations::of();
  struct Row {
    const char* name;
    QString file;
    bool image;
    QString note;
  };
  // A missing or undecodable picture gives the same decode note. A missing drawing, like text that
  // is no drawing, gives the no-entities note. A drawing with only two TEXT entities names them
  // with their count. A .txt file is refused by its extension even with drawing content.
  const std::vector<Row> rows{
      {"broken picture", rig.write(QStringLiteral("b.png"), "\x89PNG garbage"), true,
       l.importImageDecodeFailed()},
      {"missing picture", rig.dir.filePath(QStringLiteral("none.jpg")), true, l.importImageDecodeFailed()},
      {"drawing with only unsupported entities", rig.write(QStringLiteral("t.dxf"), test::dxfLine(0, 0, 2)),
       false, l.importDxfUnsupported(2, QStringLiteral("TEXT×2"))},
      {"not a drawing", rig.write(QStringLiteral("x.dxf"), "hello"), false, l.importDxfNoEntities()},
      {"missing drawing", rig.dir.filePath(QStringLiteral("none.dxf")), false, l.importDxfNoEntities()},
      {"not a .dxf", rig.write(QStringLiteral("x.txt"), "0\nLINE\n"), false, l.importSelectDxfOnly()},
  };
  for (const Row& r : rows) {
    rig.notes.clear();
    rig.dialogs.answers.push_back(r.file);
    test::runTask(r.image ? rig.importer->importImageTool() : rig.importer->importDxfTool());
    EXPECT_EQ(rig.doc->document(), before) << r.name;
    EXPECT_EQ(rig.notes, std::vector<QString>{r.note}) << r.name;
  }
  // Cancelling the dialog does nothing and says nothing.
  rig.notes.clear();
  test::runTask(rig.importer->importDxfTool());
  EXPECT_EQ(rig.doc->document(), before);
  EXPECT_TRUE(rig.notes.empty());
}

// One line plus one TEXT: the line is added and the skipped entity is still reported.
TEST_F(ContentImporterTest, SomeUnsupportedEntitiesAreNotedAfterTheRestIsAdded) {
  rig.dialogs.answers.push_back(rig.write(QStringLiteral("d.dxf"), test::dxfLine(100, 50, 1)));
  test::runTask(rig.importer->importDxfTool());
  EXPECT_EQ(elements().size(), 1u);
  EXPECT_EQ(rig.notes,
            std::vector<QString>{AppLocalizations::of().importDxfUnsupported(1, QStringLiteral("TEXT×1"))});
}

TEST_F(ContentImporterTest, AFileToolStartedWhileAnotherWaitsDoesNothing) {
  // Holding the dialog keeps the picture tool suspended inside openFile after it has counted the
  // opening, so the busy state can be observed.
  rig.dialogs.hold = true;
  rig.dialogs.answers.push_back(rig.writePng(QStringLiteral("p.png"), {50, 50}));
  // The task runs until the held dialog suspends it; waitUntil below turns the event loop until
  // that opening is counted.
  QCoro::Task<void> image = rig.importer->importImageTool();
  ASSERT_TRUE(test::waitUntil([&] { return rig.dialogs.opened == 1; }));
  EXPECT_TRUE(ContentImporter::fileToolBusy());
  // The drawing tool returns at once while another file tool waits, leaving the queued picture
  // answer untouched.
  test::runTask(rig.importer->importDxfTool());
  EXPECT_EQ(rig.dialogs.opened, 1) << "the drawing tool did not open a dialog";
  // Releasing resumes the picture tool, which takes the queued answer, adds the picture and clears
  // the busy flag.
  rig.dialogs.release();
  test::runTask(std::move(image));
  EXPECT_FALSE(ContentImporter::fileToolBusy());
  EXPECT_EQ(elements().size(), 1u);
}

// Drops reach the page as the window system delivers them: a drag enter, then the drop.
class DropTest : public ContentImporterTest {
 protected:
  void SetUp() override {
    HomePage::Dependencies deps{*rig.doc, *rig.settings};
    // Page notes go to the same list as importer notes. Drops are handed to the importer with the
    // task parked in pending, and G-code paths are recorded in sent.
    deps.showNote = [this](const QString& text, int) { rig.notes.push_back(text); };
    deps.dropFiles = [this](const QStringList& paths) { pending = rig.importer->dropFiles(paths); };
    deps.openGcodeFile = [this](const QString& path) { sent.push_back(path); };
    page = std::make_unique<HomePage>(deps);
    page->resize(1000, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }

  void drop(const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at = page->rect().center();
    // The drag enter must raise the drop veil before the drop, and the drop must lower it again.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &enter);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("homeDropVeil"))->isVisible());
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &dropped);
    // The import runs to completion before the checks. Pending is cleared so that a later drop
    // which starts no import does not run this task again.
    if (pending) test::runTask(std::move(*pending));
    pending.reset();
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("homeDropVeil"))->isVisible());
  }

  std::unique_ptr<HomePage> page;
  std::optional<QCoro::Task<void>> pending;
  std::vector<QString> sent;
};

TEST_F(DropTest, PicturesDrawingsAndProjectsAreTakenInOrder) {
  rig.autoSize = false;
  // Dropped in order: a picture, a drawing, a zip of no import kind that is passed over, and a
  // project that goes to openProject. With autoSize false the drawing's size offer is declined.
  drop({rig.writePng(QStringLiteral("a.png"), {300, 200}),
        rig.write(QStringLiteral("d.dxf"), test::dxfLine(500, 10)), rig.write(QStringLiteral("n.zip"), "PK"),
        rig.write(QStringLiteral("s.orbel"), "{}")});
  ASSERT_EQ(elements().size(), 2u);
  EXPECT_NE(elements()[0]->as<ImageElement>(), nullptr);
  EXPECT_NE(elements()[1]->as<DxfElement>(), nullptr);
  EXPECT_EQ(rig.fits.size(), 1u) << "the drawing's size was offered";
  EXPECT_EQ(rig.openedProjects, std::vector<QString>{rig.dir.filePath(QStringLiteral("s.orbel"))});
  EXPECT_TRUE(sent.empty());
}

TEST_F(DropTest, AGcodeFileIsSentAloneAndNothingElseIsImported) {
  const QString png = rig.writePng(QStringLiteral("a.png"), {30, 20});
  const QString nc = rig.write(QStringLiteral("job.nc"), "G0 X0\n");
  drop({png, nc});
  // With a picture beside it, only the G-code file is sent, nothing is imported, and the
  // one-at-a-time note appears. Dropped alone it is sent with no note.
  EXPECT_EQ(sent, std::vector<QString>{nc});
  EXPECT_TRUE(elements().empty());
  EXPECT_EQ(rig.notes, std::vector<QString>{AppLocalizations::of().gcodeFileOneAtATime()});
  rig.notes.clear();
  drop({nc});
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(rig.notes.empty());
}

TEST_F(DropTest, AnSvgDrawingIsImportedAndWhatItLeavesOutIsNoted) {
  const AppLocalizations& l = AppLocalizations::of();
  const QByteArray head =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">)";
  const QByteArray rect = R"(<rect x="10" y="10" width="80" height="30" fill="none" stroke="#000"/>)";
  struct Row {
    const char* name;
    QByteArray content;
    size_t added;
    std::vector<QString> notes;
  };
  // The design accumulates across rows, so each row checks only the count it adds. Text elements
  // are left out and counted in the note, and a file that is not SVG adds nothing.
  const std::vector<Row> rows{
      {"a rectangle", head + rect + "</svg>", 1, {}},
      {"a rectangle and a text",
       head + rect + "<text x=\"1\" y=\"5\">Hi</text></svg>",
       1,
       {l.importSvgUnsupported(1, QStringLiteral("text×1"))}},
      {"not a drawing", "hello", 0, {l.importSvgNotReadable()}},
      {"only a text",
       head + "<text x=\"1\" y=\"5\">Hi</text></svg>",
       0,
       {l.importSvgUnsupported(1, QStringLiteral("text×1"))}},
  };
  for (const Row& r : rows) {
    rig.notes.clear();
    const size_t before = elements().size();
    drop({rig.write(QStringLiteral("d.svg"), r.content)});
    EXPECT_EQ(elements().size(), before + r.added) << r.name;
    EXPECT_EQ(rig.notes, r.notes) << r.name;
  }
  ASSERT_FALSE(elements().empty());
  // The front element is the first row's rectangle. The viewBox maps 100 units onto 100 mm, so its
  // 80 × 30 units become about 80 × 30 mm.
  const Rect bounds = rig.doc->boundsOf({elements().front()->id()}).value_or(Rect{});
  EXPECT_NEAR(bounds.width(), 80, 0.5);
  EXPECT_NEAR(bounds.height(), 30, 0.5);
  EXPECT_TRUE(sent.empty());
}

TEST_F(DropTest, ABrokenPictureIsPassedOverQuietly) {
  // When dropped, an unreadable picture is skipped with no note, unlike with the picture tool, and
  // the 40-pixel picture beside it still comes in at 4 mm.
  drop({rig.write(QStringLiteral("bad.png"), "nope"), rig.writePng(QStringLiteral("ok.png"), {40, 40})});
  ASSERT_EQ(elements().size(), 1u);
  EXPECT_DOUBLE_EQ(elements()[0]->as<ImageElement>()->outputWidth(), 4);
  EXPECT_TRUE(rig.notes.empty());
}

}  // namespace
}  // namespace orbel
