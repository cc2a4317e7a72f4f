/*
 * Drives the real home page, clicking widgets found by object name and reading the results back
 * from the document holder. Widgets that follow the document are rebuilt after a change, so tests
 * wait for them with waitUntil before clicking. Dialogs are built directly or, for the modal trace
 * dialog, answered from a zero-delay timer. Notes the page would show are collected in notes
 * instead.
 */
#include "features/home/home_page.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "core/settings/settings_cubit.h"
#include "design/canvas/design_canvas.h"
#include "design/gcode/gcode_background_build.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/document_cubit.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "features/home/group_panel.h"
#include "features/home/group_settings_dialog.h"
#include "features/trace/trace_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// The real home page over real holders: the document, the settings (kept in memory) and the
// background G-code build.
class HomePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before any widget is built, so the localized texts the tests compare come from one
    // language.
    CatalogueInstaller::install(QStringLiteral("en"));
    CurveTolerance::setMm(0.05);
    store = test::runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    doc = std::make_unique<DocumentCubit>(
        DocumentCubit::Dependencies{{}, nullptr, [this] { return QStringLiteral("n%1").arg(++ids); }});
    HomePage::Dependencies deps{*doc, *settings};
    deps.showNote = [this](const QString& text, int) { notes.push_back(text); };
    page = std::make_unique<HomePage>(deps);
    page->resize(1100, 700);
    page->show();
    // Visibility checks need the window really shown, so setup stops if it is never exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }

  // A 100 × 40 mm rectangle in vector group 0, a 20 mm square in vector group 1.
  void addTwoGroups() {
    // The first shape goes into group 0 and the second, added after createGroup, into group 1, as
    // the tests' group indices assume.
    doc->addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"wide", 0, {60, 50}},
                                                            ShapeType::rect, 100, 40, 0));
    doc->createGroup(GroupType::vector);
    doc->addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"small", 0, {50, 120}},
                                                            ShapeType::rect, 20, 20, 0));
    doc->clearSelection();
  }

  QString gcode() {
    QFuture<GcodeBuildResult> build = buildGcodeInBackground(doc->document(), {0, 0}, QSizeF(300, 300));
    // Blocks until the background build ends, so the test reads finished G-code.
    build.waitForFinished();
    return build.result().gcode;
  }

  template <typename T>
  T* find(const QString& name, QWidget* in = nullptr) {
    T* w = (in ? in : page.get())->findChild<T*>(name);
    // A missing name is reported as a test failure, and null is returned.
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }

  std::vector<int> groupOrder() const {
    std::vector<int> out;
    for (const DesignGroup& g : doc->document().groups()) out.push_back(g.index);
    return out;
  }

  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<DocumentCubit> doc;
  std::unique_ptr<HomePage> page;
  int ids = 0;
  std::vector<QString> notes;
};

TEST_F(HomePageTest, GroupRowsReorderSwitchOutputAndDelete) {
  addTwoGroups();
  auto* list = find<QListWidget>("groupList", find<GroupPanel>("groupPanel"));
  ASSERT_TRUE(test::waitUntil([&] { return list->count() == 2; }));  // rows follow the document
  // A drop moves the row in the list's model; the holder then reorders its groups.
  list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 2);
  // The holder reorders after the model move, so the test waits for the order 1, 0.
  ASSERT_TRUE(test::waitUntil([&] { return groupOrder() == std::vector<int>{1, 0}; }));
  ASSERT_TRUE(test::waitUntil([&] {
    QWidget* first = list->itemWidget(list->item(0));
    QWidget* second = list->itemWidget(list->item(1));
    return first && second && first->objectName() == "group_1" && second->objectName() == "group_0";
  }));

  // Unchecking a group's output takes its elements out of the job.
  QWidget* row0 = list->itemWidget(list->item(1));  // group 0 now second
  find<QCheckBox>("groupOutputSwitch", row0)->click();
  EXPECT_FALSE(doc->document().groupByIndex(0)->settings.output);
  // With group 0's output off, only the square in group 1 is in the job.
  EXPECT_EQ(doc->document().outputElementIds(), std::vector<QString>{"small"});

  auto rowWidget = [&](int i) { return list->count() > i ? list->itemWidget(list->item(i)) : nullptr; };
  find<QToolButton>("groupDeleteButton", rowWidget(0))->click();
  // Rows are rebuilt after a delete, so the remaining row's widget is looked up afresh.
  ASSERT_TRUE(test::waitUntil([&] { return list->count() == 1 && rowWidget(0); }));
  find<QToolButton>("groupDeleteButton", rowWidget(0))->click();
  EXPECT_TRUE(doc->document().groups().empty());
  auto* empty = find<QWidget>("groupPanelEmpty", find<GroupPanel>("groupPanel"));
  // With no groups left the panel shows its empty placeholder.
  EXPECT_TRUE(test::waitUntil([&] { return empty->isVisible(); }));
}

TEST_F(HomePageTest, SettingsDialogEditsInTheUnitAndOkChangesTheBuiltGcode) {
  addTwoGroups();
  // In mm/s the stored 6000 mm/min shows as 100.0 in the field, while the G-code keeps F6000.
  settings->setUnitSystem(UnitSystem::mmPerSec);
  ASSERT_TRUE(gcode().contains(QStringLiteral("F6000")));
  GroupSettingsDialog dialog(*doc, *settings, *doc->document().groupByIndex(0));
  dialog.show();
  auto* speed = find<QLineEdit>("groupSpeedField", &dialog);
  EXPECT_EQ(speed->text(), "100.0");
  speed->selectAll();
  QTest::keyClicks(speed, "50");
  auto* power = find<QSlider>("groupPowerSlider", &dialog);
  power->setValue(40);
  auto* loops = find<QLineEdit>("groupLoopsField", &dialog);
  loops->selectAll();
  QTest::keyClicks(loops, "0");  // out of range: the loops stay
  auto* overscan = find<QLineEdit>("groupOverscanField", &dialog);
  overscan->selectAll();
  QTest::keyClicks(overscan, "-1");                                     // any number
  EXPECT_EQ(doc->document().groupByIndex(0)->settings.feedRate, 6000);  // only the working copy so far
  find<QPushButton>("groupSettingsOk", &dialog)->click();

  const GroupSettings& stored = doc->document().groupByIndex(0)->settings;
  EXPECT_EQ(stored.feedRate, 3000);
  EXPECT_EQ(stored.power, 40);
  // The 0 typed into loops was rejected, so the count stays at 1.
  EXPECT_EQ(stored.loopCount, 1);
  EXPECT_EQ(stored.overscan, -1);
  const QString built = gcode();
  EXPECT_TRUE(built.contains(QStringLiteral("F3000")));
  EXPECT_TRUE(built.contains(QStringLiteral("F6000")));  // group 1 keeps its speed
  doc->undo();
  // One undo takes back the whole OK, so the dialog's edits form one step.
  EXPECT_EQ(doc->document().groupByIndex(0)->settings.feedRate, 6000);
}

TEST_F(HomePageTest, SettingsDialogCloseDiscardsAndFillShowsTheScanRows) {
  addTwoGroups();
  const DesignDocument before = doc->document();
  GroupSettingsDialog dialog(*doc, *settings, *doc->document().groupByIndex(0));
  dialog.show();
  auto* scan = find<QSlider>("groupScanSlider", &dialog);
  // The scan rows stay hidden until fill is switched on.
  EXPECT_FALSE(scan->isVisibleTo(&dialog));
  find<QCheckBox>("groupFillSwitch", &dialog)->click();
  EXPECT_TRUE(scan->isVisibleTo(&dialog));
  find<QToolButton>("AppDialogClose", &dialog)->click();
  // Closing without OK leaves the document equal to its copy from before.
  EXPECT_EQ(doc->document(), before);

  // OK without edits publishes nothing but still takes an undo step and clears redo.
  doc->undo();
  ASSERT_TRUE(doc->canRedo());
  GroupSettingsDialog again(*doc, *settings, *doc->document().groupByIndex(0));
  again.show();
  find<QPushButton>("groupSettingsOk", &again)->click();
  EXPECT_FALSE(doc->canRedo());
}

TEST_F(HomePageTest, GeometryRowsApplyTypedSizeWithTheAspectLock) {
  addTwoGroups();
  doc->select("wide");
  auto* w = find<QLineEdit>("geomW");
  ASSERT_TRUE(test::waitUntil([&] { return w->isVisible(); }));
  // The 100 × 40 rectangle shows W as 100.0.
  EXPECT_EQ(w->text(), "100.0");
  w->setFocus();
  w->selectAll();
  QTest::keyClicks(w, "50");
  QTest::keyClick(w, Qt::Key_Return);
  Rect b = doc->document().elementById("wide")->bounds();
  EXPECT_NEAR(b.width(), 50, 1e-9);
  // With the aspect locked, W 50 sets H to 50 × 40 / 100 = 20, and the H field refreshes to 20.0.
  EXPECT_NEAR(b.height(), 20, 1e-9);
  EXPECT_EQ(find<QLineEdit>("geomH")->text(), "20.0");

  find<QToolButton>("geomAspectLock")->click();  // unlocked
  auto* h = find<QLineEdit>("geomH");
  h->setFocus();
  h->selectAll();
  QTest::keyClicks(h, "30");
  QTest::keyClick(h, Qt::Key_Return);
  b = doc->document().elementById("wide")->bounds();
  EXPECT_NEAR(b.width(), 50, 1e-9);
  // Unlocked, H 30 changes only the height.
  EXPECT_NEAR(b.height(), 30, 1e-9);
  doc->undo();
  // One undo takes back only the last edit, so H returns to 20, not 40.
  EXPECT_NEAR(doc->document().elementById("wide")->bounds().height(), 20, 1e-9);
}

TEST_F(HomePageTest, SelectionBarOffersEditOnlyForOneImageAndRefusesMixedMoves) {
  addTwoGroups();
  QImage picture(50, 50, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  doc->addImageElement(ImageElement::imported("img", picture, "p.png"));
  doc->select("img");
  auto* edit = find<QToolButton>("selectionEdit");
  ASSERT_TRUE(test::waitUntil([&] { return edit->isVisibleTo(page.get()); }));
  doc->selectMany({"img", "small"});
  // With two elements selected, edit is hidden while duplicate stays.
  EXPECT_FALSE(edit->isVisibleTo(page.get()));
  EXPECT_TRUE(find<QToolButton>("selectionDuplicate")->isVisibleTo(page.get()));
  find<QToolButton>("selectionMoveToGroup")->click();
  ASSERT_EQ(notes.size(), 1U);
  // A picture and a shape cannot move to a group together, so the page only shows a note.
  EXPECT_EQ(notes[0], AppLocalizations::of().selectionMixedTypesBlocked());
  find<QToolButton>("selectionDelete")->click();
  // Delete removes both selected elements, leaving the wide rectangle.
  EXPECT_EQ(doc->document().elements().size(), 1U);
  EXPECT_FALSE(find<QWidget>("selectionBar")->isVisible());
}

TEST_F(HomePageTest, TraceActionAddsOutlinesOverThePicture) {
  // 200 × 200 px at 10 px/mm: a 20 mm picture at (50, 50) with a black disc of 6 mm radius.
  QImage picture(200, 200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // 60 px at 10 px/mm is a 6 mm radius, so the traced outline should be about 12 mm wide.
    p.drawEllipse(QPointF(100, 100), 60, 60);
  }
  doc->addImageElement(ImageElement::imported("img", picture, "p.png"));
  doc->select("img");
  const Point at = doc->document().elementById("img")->position();
  auto* trace = find<QToolButton>("selectionTrace");
  ASSERT_TRUE(test::waitUntil([&] { return trace->isVisibleTo(page.get()); }));
  bool answered = false;
  // trace->click() opens a modal dialog and returns only when it closes, so the answer is queued
  // first and runs inside the dialog's own loop.
  QTimer::singleShot(0, page.get(), [&] {
    auto* dialog = qobject_cast<TraceDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The preview may not be ready at once; apply is pressed only once it holds one outline.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->previewOutlineCount() == 1; }));
    dialog->findChild<QPushButton*>("traceApply")->click();
    answered = true;
  });
  trace->click();
  // Set only if the queued answer ran, which shows the dialog did open.
  ASSERT_TRUE(answered);
  ASSERT_TRUE(test::waitUntil([&] { return doc->document().elements().size() == 2; }));
  const ElementPtr outline = doc->document().elements().back();
  EXPECT_EQ(outline->kind(), ElementKind::dxf);
  const Rect b = outline->bounds();
  EXPECT_NEAR(b.center().x, at.x, 0.1);
  // The outline is centred on the picture's position, within 0.1 mm.
  EXPECT_NEAR(b.center().y, at.y, 0.1);
  EXPECT_NEAR(b.width(), 12, 0.1);
  EXPECT_EQ(doc->document().groupByIndex(outline->groupIndex())->type, GroupType::vector);

  // Not offered for anything but one picture.
  doc->selectMany({"img", outline->id()});
  EXPECT_FALSE(trace->isVisibleTo(page.get()));
}

TEST_F(HomePageTest, BackClosesTheFloatingRailAndTheResizerStaysWithinLimits) {
  // When unpinned, the tool rail floats and opens from its button.
  settings->setToolStripPinned(false);
  auto* button = find<QToolButton>("toolRailButton");
  // Back is consumed only while the floating rail is open to be closed.
  EXPECT_FALSE(page->consumeBack());
  button->click();
  EXPECT_TRUE(find<QWidget>("toolRail")->isVisible());
  EXPECT_TRUE(page->consumeBack());
  EXPECT_FALSE(find<QWidget>("toolRail")->isVisible());
  EXPECT_FALSE(page->consumeBack());

  // Arming a draw tool from the rail, then tapping it again disarms it.
  button->click();
  find<QToolButton>("toolRect")->click();
  EXPECT_EQ(doc->document().activeDrawTool(), ShapeType::rect);
  EXPECT_FALSE(find<QWidget>("toolRail")->isVisible());  // a choice closes the floating rail
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_EQ(notes[0], AppLocalizations::of().toolRailPlaceHint());

  QWidget* resizer = find<QWidget>("panelResizer");
  // Sends a press and a move with the left button held but no release. Each call starts a new drag
  // from the resizer's centre.
  auto dragBy = [&](int dx) {
    const QPoint start = resizer->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, start, resizer->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(resizer, &press);
    const QPoint end = start + QPoint(dx, 0);
    QMouseEvent move(QEvent::MouseMove, end, resizer->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(resizer, &move);
  };
  // Dragging far left widens the panel up to kPanelMax, and dragging far right narrows it down to
  // kPanelMin.
  dragBy(-5000);
  EXPECT_EQ(page->panelWidth(), HomePage::kPanelMax);
  dragBy(5000);
  EXPECT_EQ(page->panelWidth(), HomePage::kPanelMin);
}

}  // namespace
}  // namespace orbel
