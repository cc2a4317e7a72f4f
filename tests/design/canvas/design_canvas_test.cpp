/*
 * Drives a shown DesignCanvas with synthetic mouse, wheel and key events over a real
 * DocumentCubit, and checks the resulting document, selection, view and hook calls. SetUp pins the
 * locale, the curve tolerance, the id generator and the canvas hooks, so time, notes and edit
 * requests are under the test's control. Positions are written in world millimetres and turned
 * into widget pixels through the canvas's own screenPoint, so the checks hold for whatever window
 * size the platform grants. Events are sent through sendEvent or QTest and are handled before each
 * helper returns.
 */
#include "design/canvas/design_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "design/geometry/curve_tolerance.h"
#include "design/model/dxf_element.h"
#include "design/model/shape_element.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// Drives the real canvas with mouse, wheel and key events over a real document holder.
class DesignCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogueInstaller::install(QStringLiteral("en"));
    CurveTolerance::setMm(0.05);
    // Every id the holder asks for comes from this counter: new1, new2 and so on.
    cubit = std::make_unique<DocumentCubit>(
        DocumentCubit::Dependencies{{}, nullptr, [this] { return QStringLiteral("new%1").arg(++ids); }});
    DesignCanvas::Hooks hooks;
    // The canvas's time hook returns the clock field, so tests move time forward by adding to it
    // instead of waiting.
    hooks.nowMs = [this] { return clock; };
    hooks.showNote = [this](const QString& text) { notes.push_back(text); };
    hooks.editElement = [this](const ElementPtr& e) { edited.push_back(e->id()); };
    canvas = std::make_unique<DesignCanvas>(*cubit, hooks);
    canvas->resize(800, 600);
    canvas->show();
    // The test stops here if the platform never exposes the window, because events and the first
    // layout need an exposed widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
  }

  // Three 20 mm squares (outlines 20..40, 60..80, 100..120 in x; 20..40 in y) in group 0 and a
  // long horizontal line at y = 120 in group 1, built through the holder's own operations.
  void addDesign() {
    // Builds a 20 mm square centred on at, in group 0.
    auto sq = [](const QString& id, Point at) {
      return std::make_shared<const ShapeElement>(ElementCommon{id, 0, at}, ShapeType::rect, 20, 20, 0);
    };
    cubit->addDrawnShape(sq("a", {30, 30}));
    cubit->addDrawnShape(sq("b", {70, 30}));
    cubit->addDrawnShape(sq("c", {110, 30}));
    cubit->createGroup(GroupType::vector);
    cubit->addDrawnShape(DxfElement::fromPolylines("line", {Polyline{{{10, 120}, {140, 120}}, false}}));
    cubit->clearSelection();
  }

  // Rounds to whole pixels, which is why drag results are compared with a tolerance of about one
  // pixel.
  QPoint at(Point world) const { return canvas->screenPoint(world); }
  const DesignDocument& doc() const { return cubit->document(); }
  ElementPtr element(const QString& id) const { return doc().elementById(id); }

  void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), canvas->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(canvas.get(), &e);
  }
  // Sends a press, five evenly spaced moves that carry the held button, then a release. When from
  // == to this is a click whose moves do not travel.
  void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers mods = {}) {
    mouse(QEvent::MouseButtonPress, from, button, button, mods);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i)
      mouse(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button, mods);
    mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
  }
  void click(QPoint pos, Qt::KeyboardModifiers mods = {}) { drag(pos, pos, Qt::LeftButton, mods); }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(canvas.get(), Qt::Key(k), mods);
  }

  std::vector<QString> selectedIds() const { return doc().selectedIds(); }
  std::unique_ptr<DocumentCubit> cubit;
  std::unique_ptr<DesignCanvas> canvas;
  qint64 clock = 100000;
  int ids = 0;
  std::vector<QString> notes;
  std::vector<QString> edited;
};

TEST_F(DesignCanvasTest, FitsTheWorkAreaOnItsFirstLayout) {
  // 150 × 150 mm at 85 % of the shorter side, centred (the platform may give another size).
  const QSize size = canvas->size();
  EXPECT_NEAR(canvas->view().scale, std::min(size.width(), size.height()) / 150.0 * 0.85, 1e-9);
  EXPECT_EQ(at({75, 75}), QPoint(size.width() / 2, size.height() / 2));
}

TEST_F(DesignCanvasTest, ResizingKeepsTheMiddleInTheMiddle) {
  // The world point at the widget centre is recorded once and must stay at the centre across both
  // resizes.
  const Point middle = canvas->view().worldFromScreen(QPointF(canvas->width() / 2.0, canvas->height() / 2.0));
  for (const QSize size : {QSize(1000, 700), QSize(640, 480)}) {
    canvas->resize(size);
    // Lets the resize event reach the canvas before the view is read.
    QApplication::processEvents();
    EXPECT_EQ(at(middle), QPoint(size.width() / 2, size.height() / 2)) << size.width();
  }
}

TEST_F(DesignCanvasTest, ADesignPutInPlaceIsBroughtIntoView) {
  // An opened or recovered project drawn for a larger machine than the 150 mm work area.
  cubit->addDrawnShape(
      std::make_shared<const ShapeElement>(ElementCommon{"far", 0, {300, 280}}, ShapeType::rect, 40, 20, 0));
  // In this test, adding the element does not bring it into view; only the document replacement
  // below does.
  EXPECT_FALSE(canvas->view().contentFullyVisible());
  // Replaces the document with a copy of itself, so the only change is the pass through
  // replaceDocument.
  DesignDocument opened = doc();
  cubit->replaceDocument(std::move(opened));
  EXPECT_TRUE(canvas->view().contentFullyVisible());
  EXPECT_TRUE(canvas->rect().contains(at({300, 280})));
}

TEST_F(DesignCanvasTest, ClickSelectsMarqueeSelectsByDirectionAndShiftAdds) {
  addDesign();
  click(at({20, 30}));  // on a's left edge
  EXPECT_EQ(selectedIds(), std::vector<QString>{"a"});
  click(at({70, 80}));  // empty
  EXPECT_TRUE(selectedIds().empty());
  click(at({60, 30}), Qt::ShiftModifier);  // b's edge with Shift: added
  click(at({100, 30}), Qt::ShiftModifier);
  EXPECT_EQ(selectedIds(), (std::vector<QString>{"b", "c"}));

  struct Row {
    Point from, to;
    Qt::KeyboardModifiers mods;
    std::vector<QString> expected;
  };
  // Rows run in order on one shared selection: row four keeps the line found by row three, and the
  // short drag of the last row ends with nothing selected even though three elements were selected
  // before it. Row two misses because the line spans x 10..140 while the marquee covers only
  // 50..90.
  const std::vector<Row> rows = {
      {{15, 15}, {85, 45}, {}, {"a", "b"}},  // left to right: wholly inside
      {{50, 110}, {90, 130}, {}, {}},        // left to right over the line's middle: not inside
      {{90, 130}, {50, 110}, {}, {"line"}},  // right to left: crossing
      {{55, 15}, {125, 45}, Qt::ShiftModifier, {"line", "b", "c"}},  // kept first, then the found
      {{55, 15}, {125, 45}, Qt::ShiftModifier, {"line", "b", "c"}},  // again: each listed once
      {{55, 15}, {55.1, 15.1}, {}, {}},                              // too short: selects nothing
  };
  for (const Row& r : rows) {
    drag(at(r.from), at(r.to), Qt::LeftButton, r.mods);
    EXPECT_EQ(selectedIds(), r.expected) << r.from.x << "," << r.from.y;
  }
}

TEST_F(DesignCanvasTest, DragMovesTheSelectionAsOneUndoStepAndKeysUndoAndRedo) {
  addDesign();
  click(at({20, 30}));
  click(at({60, 30}), Qt::ShiftModifier);
  // Pixel steps are rounded from mm × px/mm, so the moved position is checked only to 0.5 mm. The
  // press at x = 50 falls between a (20..40) and b (60..80).
  const double scale = canvas->view().scale;
  // Press inside the selection bounds (not on an outline) and drag 20 mm right, 10 mm up.
  drag(at({50, 30}), at({50, 30}) + QPoint(static_cast<int>(std::lround(20 * scale)),
                                           -static_cast<int>(std::lround(10 * scale))));
  const Point movedA = element("a")->position();
  EXPECT_NEAR(movedA.x, 50, 0.5);
  EXPECT_NEAR(movedA.y, 40, 0.5);
  // b keeps its 40 mm lead over a exactly, because both elements move by the same delta.
  EXPECT_NEAR(element("b")->position().x - movedA.x, 40, 1e-9);  // moved together
  EXPECT_EQ(element("c")->position(), (Point{110, 30}));
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(element("a")->position(), (Point{30, 30}));
  EXPECT_EQ(element("b")->position(), (Point{70, 30}));
  // Ctrl+Shift+Z redoes the move, and below, after a second undo, Ctrl+Y redoes it as well.
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(element("a")->position(), movedA);
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(element("a")->position(), movedA);
}

TEST_F(DesignCanvasTest, CornerHandleKeepsAspectShiftFreesItAndSideHandleScalesOneAxis) {
  addDesign();
  click(at({20, 30}));  // a: 20..40 × 20..40
  struct Row {
    int handle;
    Point to;
    Qt::KeyboardModifiers mods;
    Rect expected;
  };
  // Handle 2 starts at (40, 20) while the opposite corner (20, 40) stays. Dragging to (60, 10)
  // gives width 40 and height 30, ratios 2 and 1.5, so both sides take 2 and the top becomes 40 −
  // 40 = 0.
  const std::vector<Row> rows = {
      {2, {60, 10}, {}, {20, 0, 60, 40}},                  // (right, top): ratios 2 and 1.5 → 2
      {2, {60, 10}, Qt::ShiftModifier, {20, 10, 60, 40}},  // free
      {3, {50, 99}, {}, {20, 20, 50, 40}},                 // right side: width only
  };
  for (const Row& r : rows) {
    const Rect before = element("a")->bounds();
    const Point handle = SelectionResize::handlePoint(before, r.handle);
    drag(at(handle), at(r.to), Qt::LeftButton, r.mods);
    const Rect b = element("a")->bounds();
    // One screen pixel expressed in mm, because at() rounds both the handle and the target to
    // whole pixels.
    const double tol = 1.0 / canvas->view().scale + 1e-6;
    EXPECT_NEAR(b.left, r.expected.left, tol) << r.handle;
    EXPECT_NEAR(b.top, r.expected.top, tol);
    EXPECT_NEAR(b.right, r.expected.right, tol);
    EXPECT_NEAR(b.bottom, r.expected.bottom, tol);
    if (r.handle == 2 && !r.mods) {
      EXPECT_NEAR(b.width() / b.height(), 1, 1e-9);
    }
    key(Qt::Key_Z, Qt::ControlModifier);  // each drag is one step
    EXPECT_EQ(element("a")->bounds(), before);
  }
}

TEST_F(DesignCanvasTest, ArrowsNudgeEachAsOneUndoStep) {
  addDesign();
  click(at({20, 30}));
  struct Row {
    int key;
    Qt::KeyboardModifiers mods;
    Point delta;
  };
  // Up is +y in world millimetres, and Shift makes each step 10 mm instead of 1.
  const std::vector<Row> rows = {{Qt::Key_Left, {}, {-1, 0}},
                                 {Qt::Key_Right, {}, {1, 0}},
                                 {Qt::Key_Up, {}, {0, 1}},
                                 {Qt::Key_Down, {}, {0, -1}},
                                 {Qt::Key_Right, Qt::ShiftModifier, {10, 0}},
                                 {Qt::Key_Up, Qt::ShiftModifier, {0, 10}}};
  for (const Row& r : rows) {
    const Point before = element("a")->position();
    key(r.key, r.mods);
    EXPECT_EQ(element("a")->position(), before + r.delta) << r.key;
    // Undoing each nudge returns a to the same start, so every row is measured from one position.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(element("a")->position(), before);
  }
}

TEST_F(DesignCanvasTest, CopyPasteStepsRightDuplicateAndDelete) {
  addDesign();
  click(at({20, 30}));
  key(Qt::Key_C, Qt::ControlModifier);
  for (int n = 1; n <= 3; ++n) {
    key(Qt::Key_V, Qt::ControlModifier);
    // Each paste leaves only the new copy selected.
    ASSERT_EQ(selectedIds().size(), 1U);
    const ElementPtr pasted = doc().selected();
    EXPECT_EQ(pasted->position(), (Point{30 + 30.0 * n, 30})) << n;  // (20 + 10) × n to the right
  }
  // Four design elements plus three pastes; Ctrl+D then adds one more copy of the current
  // selection.
  EXPECT_EQ(doc().elements().size(), 7U);
  key(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(doc().elements().size(), 8U);
  key(Qt::Key_Delete);
  key(Qt::Key_Backspace);  // nothing selected any more
  EXPECT_EQ(doc().elements().size(), 7U);
  key(Qt::Key_Escape);
  EXPECT_TRUE(selectedIds().empty());
}

TEST_F(DesignCanvasTest, CtrlATwiceSelectsTheGroupThenEverythingWithinThreeSeconds) {
  addDesign();
  click(at({20, 30}));
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selectedIds(), (std::vector<QString>{"a", "b", "c"}));
  // 2999 ms after the first press is still inside the window, so the second press selects all four
  // elements.
  clock += 2999;
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selectedIds().size(), 4U);
  clock += 1;
  key(Qt::Key_Escape);
  click(at({10, 120}));  // the line, group 1
  key(Qt::Key_A, Qt::ControlModifier);
  // Exactly 3000 ms is already too late, so the window is strictly shorter than three seconds.
  clock += 3000;
  key(Qt::Key_A, Qt::ControlModifier);  // too late: the group again
  EXPECT_EQ(selectedIds(), std::vector<QString>{"line"});
  // Each of the four Ctrl+A presses posts one note: the second reports selecting everything and
  // the fourth reports selecting the group.
  ASSERT_EQ(notes.size(), 4U);
  EXPECT_EQ(notes[1], AppLocalizations::of().canvasSelectAllDone());
  EXPECT_EQ(notes[3], AppLocalizations::of().canvasSelectGroupDone());
}

TEST_F(DesignCanvasTest, WheelZoomsAboutThePointerAndRightButtonPansOrOpensTheMenu) {
  addDesign();
  const QPoint pointer = at({40, 60});
  const double scale0 = canvas->view().scale;
  for (int i = 0; i < 3; ++i) {
    // angleDelta (0, 120) is one wheel notch upwards, and each notch multiplies the scale by 1.15.
    QWheelEvent wheel(QPointF(pointer), canvas->mapToGlobal(QPointF(pointer)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &wheel);
  }
  EXPECT_NEAR(canvas->view().scale, scale0 * 1.15 * 1.15 * 1.15, 1e-9);
  const Point under = canvas->view().worldFromScreen(QPointF(pointer));
  // The pointer sits on a whole pixel, so the world point under it is checked only to 0.3 mm.
  EXPECT_NEAR(under.x, 40, 0.3);
  EXPECT_NEAR(under.y, 60, 0.3);

  const QPointF panBefore = canvas->view().pan;
  // A right drag of 30 px shifts the pan by exactly that amount and opens no menu.
  drag(at({90, 90}), at({90, 90}) + QPoint(30, -20), Qt::RightButton);
  EXPECT_EQ(canvas->view().pan, panBefore + QPointF(30, -20));
  EXPECT_EQ(canvas->findChild<QMenu*>("canvasContextMenu"), nullptr);

  // Two pixels of travel still count as a click: the element under the pointer becomes the
  // selection and the context menu opens.
  drag(at({20, 30}), at({20, 30}) + QPoint(2, 0), Qt::RightButton);  // a click: the menu
  EXPECT_EQ(selectedIds(), std::vector<QString>{"a"});
  QMenu* menu = canvas->findChild<QMenu*>("canvasContextMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().size(), 4);  // a shape has no editor
}

TEST_F(DesignCanvasTest, DrawToolsPlaceByClickAndLineSnapsToFortyFiveDegrees) {
  cubit->setDrawTool(ShapeType::rect);
  click(at({50, 50}));
  ASSERT_EQ(doc().elements().size(), 1U);
  const Rect r = doc().elements().back()->bounds();
  EXPECT_NEAR(r.width(), 30, 1e-9);
  // A click places a 30 mm wide rectangle centred on the world point of the clicked pixel, and the
  // tool is cleared afterwards.
  EXPECT_NEAR(r.center().x, canvas->view().worldFromScreen(QPointF(at({50, 50}))).x, 1e-9);
  EXPECT_FALSE(doc().activeDrawTool());

  cubit->setDrawTool(ShapeType::line);
  const double len = 40;
  const double a = 43 * M_PI / 180;
  // A 40 mm line drawn at 43° snaps to 45°, so its bounds are as wide as they are tall.
  drag(at({20, 20}), at({20 + len * std::cos(a), 20 + len * std::sin(a)}));
  const Rect line = doc().elements().back()->bounds();
  EXPECT_NEAR(line.width(), line.height(), 1e-9);  // 45°

  cubit->setDrawTool(ShapeType::line);
  drag(at({20, 80}), at({20 + len * std::cos(a), 80 + len * std::sin(a)}), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_NEAR(doc().elements().back()->bounds().height(), 0, 1e-9);  // Shift: horizontal
}

}  // namespace
}  // namespace orbel
