/*
 * Tests DocumentCubit, which holds a DesignDocument and changes it through edits that take undo
 * checkpoints, publish to listeners, put new elements at free positions, pick groups by element
 * kind and re-bake scaled text after a delay. The fixture injects a FakeTimer that runs its
 * callback only when a test calls fire(), a shared font service, and an id generator giving id1,
 * id2 and so on for duplicates and pastes. The history and import revisions are counters read
 * through value(), so tests can prove that edits changing nothing take no checkpoint. Tests also
 * cover hit testing, marquee selection, clamping to the work area and scaling about a corner.
 */
#include "design/model/document_cubit.h"

#include <gtest/gtest.h>

#include "design/font/font_service.h"
#include "design/geometry/curve_tolerance.h"
#include "design/geometry/point_printer.h"
#include "design/model/document_geometry.h"
#include "design/model/dxf_element.h"
#include "design/model/shape_element.h"

namespace orbel {
namespace {

// Font file on the test machine, needed by every text built here.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Fired by hand.
class FakeTimer : public OneShotTimer {
 public:
  // Records the delay and counts the starts instead of scheduling; a later start replaces any
  // pending callback.
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
    delay_ = delay;
    callback_ = std::move(onTimeout);
    ++starts_;
  }
  // Dropping the callback makes isActive false and fire a no-op.
  void stop() override { callback_ = nullptr; }
  bool isActive() const override { return static_cast<bool>(callback_); }
  // The callback is cleared before it runs, so a callback that starts the timer again keeps its
  // new callback.
  void fire() {
    if (auto c = std::exchange(callback_, nullptr)) c();
  }
  std::chrono::milliseconds delay_{0};
  int starts_ = 0;

 private:
  std::function<void()> callback_;
};

class DocumentCubitTest : public ::testing::Test {
 protected:
  DocumentCubitTest() {
    // Set before any text is built, so baked text gets 0.05 mm.
    CurveTolerance::setMm(0.05);
    auto timer = std::make_unique<FakeTimer>();
    // The raw pointer is taken before the timer is moved into the cubit, which owns it from then
    // on; timer_ is valid as long as cubit_ lives.
    timer_ = timer.get();
    cubit_ = std::make_unique<DocumentCubit>(DocumentCubit::Dependencies{
        std::move(timer), &fonts_, [this] { return QStringLiteral("id%1").arg(++ids_); }});
  }

  const DesignDocument& doc() const { return cubit_->document(); }
  std::vector<QString> idsOf(const std::vector<ElementPtr>& elements) const {
    std::vector<QString> out;
    for (const auto& e : elements) out.push_back(e->id());
    return out;
  }
  std::vector<int> groupIndices() const {
    std::vector<int> out;
    for (const auto& g : doc().groups()) out.push_back(g.index);
    return out;
  }
  // Shapes start in group 0; the cubit's add methods choose the real group.
  static ElementPtr shape(const QString& id, ShapeType type, Point at, double w, double h, double r = 0) {
    return std::make_shared<const ShapeElement>(ElementCommon{id, 0, at}, type, w, h, r);
  }
  static std::shared_ptr<const ImageElement> image(const QString& id, int w, int h) {
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    return ImageElement::imported(id, picture, QStringLiteral("/p.png"));
  }
  std::shared_ptr<const TextElement> text(const QString& id, const QString& content = QStringLiteral("So")) {
    // The tolerance is nullopt, so each text bakes at the global 0.05 mm.
    return TextElement::build({kDejaVu, id, content, 0, 10, 1.0, 0, {}, 1, 1, std::nullopt}, fonts_);
  }
  // A drawn rectangle in a fresh vector group, selected.
  void draw(const QString& id, Point at, double w = 10, double h = 10) {
    cubit_->addDrawnShape(shape(id, ShapeType::rect, at, w, h));
  }

  // Declared before cubit_, so the font service is built before the cubit that points at it and
  // outlives it.
  FontService fonts_{{{}, false, {}, 1033}};
  FakeTimer* timer_ = nullptr;
  int ids_ = 0;
  std::unique_ptr<DocumentCubit> cubit_;
};

TEST_F(DocumentCubitTest, UndoKeepsFiftyStepsAndANewEditEmptiesRedo) {
  const DesignDocument empty = doc();
  // 51 drawn shapes, each one checkpoint, 20 mm apart so that none overlaps the others.
  for (int i = 0; i < 51; ++i) draw(QStringLiteral("e%1").arg(i), {i * 20.0, 0});
  EXPECT_EQ(cubit_->historyRevision().value(), 51);
  for (int i = 0; i < 50; ++i) cubit_->undo();
  EXPECT_FALSE(cubit_->canUndo());
  // The stack holds 50 steps, so 50 undos leave the first shape in place.
  EXPECT_EQ(doc().elements().size(), 1u);  // the first edit fell off the stack
  cubit_->undo();
  EXPECT_EQ(doc().elements().size(), 1u);
  // 51 edits plus 50 undos give 101; the extra undo on an empty stack did not advance the
  // revision.
  EXPECT_EQ(cubit_->historyRevision().value(), 101);

  cubit_->redo();
  cubit_->redo();
  // Two redos bring back e1 and e2.
  EXPECT_EQ(doc().elements().size(), 3u);
  EXPECT_TRUE(cubit_->canRedo());
  cubit_->clearSelection();  // no checkpoint: redo survives
  EXPECT_TRUE(cubit_->canRedo());
  // A real edit empties the redo stack.
  cubit_->moveElements({QStringLiteral("e0")}, {1, 0});
  EXPECT_FALSE(cubit_->canRedo());
  cubit_->clearAll();
  // clearAll returns to the state of a new document, yet the undo below shows it is one undoable
  // step.
  EXPECT_EQ(doc(), empty);
  cubit_->undo();
  EXPECT_EQ(doc().elements().size(), 3u);
}

TEST_F(DocumentCubitTest, ADragIsOneUndoStepAndEditsThatChangeNothingTakeNoCheckpoint) {
  draw(QStringLiteral("a"), {50, 50});
  const DesignDocument before = doc();
  const int revision = cubit_->historyRevision().value();

  // Nothing to do: no checkpoint, no publication.
  int published = 0;
  const auto handle = cubit_->listen([&](const DesignDocument&) { ++published; });
  // Each call below changes nothing: empty ids, a zero delta, an unknown id, an unknown element,
  // an identical element, an empty list, a place onto the same 45..55 box, a reorder from a
  // position that does not exist, and a move into the element's own group.
  cubit_->moveElements({}, {1, 1});
  cubit_->moveElements({QStringLiteral("a")}, {0, 0});
  cubit_->moveElements({QStringLiteral("nobody")}, {1, 1});
  cubit_->updateElement(shape(QStringLiteral("nobody"), ShapeType::rect, {}, 1, 1));
  cubit_->updateElement(doc().elements()[0]);
  cubit_->updateElements({});
  cubit_->placeElements({QStringLiteral("a")}, {45, 45}, 10, 10);  // already there at that size
  cubit_->reorderGroups(5, 0);
  cubit_->moveElementsToGroup({QStringLiteral("a")}, 0);
  EXPECT_EQ(cubit_->historyRevision().value(), revision);
  EXPECT_EQ(doc(), before);
  EXPECT_EQ(published, 0);

  // Between begin and end, the 20 one-millimetre moves (x 50 to 70) become one undo step.
  cubit_->beginInteraction();
  for (int i = 0; i < 20; ++i) cubit_->moveElements({QStringLiteral("a")}, {1, 0});
  cubit_->beginInteraction();  // a second begin inside the drag changes nothing
  cubit_->endInteraction();
  EXPECT_EQ(doc().elements()[0]->position(), (Point{70, 50}));
  cubit_->undo();
  EXPECT_EQ(doc(), before);
}

TEST_F(DocumentCubitTest, FreePositionsRingAroundTheCentre) {
  // Ring 1 lists the side neighbours (above, left, right, below) before the diagonals; ring 0 is
  // only the centre, and ring 2 has 16 cells, the border of a 5 × 5 block.
  EXPECT_EQ(DocumentGeometry::ringOffsets(1),
            (std::vector<std::pair<int, int>>{
                {0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}));
  EXPECT_EQ(DocumentGeometry::ringOffsets(0), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(DocumentGeometry::ringOffsets(2).size(), 16u);

  // 200 × 100 pixels import as 20 × 10 mm; the first image goes to the area's centre (75, 75).
  cubit_->addImageElement(image(QStringLiteral("i1"), 200, 100));
  cubit_->addImageElement(image(QStringLiteral("i2"), 200, 100));
  EXPECT_EQ(doc().elements()[0]->position(), (Point{75, 75}));
  // The second image takes ring 1's first offset {0, −1}, 16 mm above the centre.
  EXPECT_EQ(doc().elements()[1]->position(), (Point{75, 59}));
  // Each image gets a new image group, and the newest import is selected alone.
  EXPECT_EQ(groupIndices(), (std::vector<int>{0, 1}));
  EXPECT_EQ(doc().groups()[1].type, GroupType::image);
  EXPECT_EQ(doc().selectedIds(), std::vector<QString>{QStringLiteral("i2")});
  EXPECT_EQ(cubit_->importRevision().value(), 2);

  // With no room in 25 rings the centre is the answer; zero or nonsense sizes step by 6 mm.
  cubit_->setWorkArea({100, 60});
  // A 1000 × 1000 shape covers the 100 × 60 area, so no ring has room and the centre (50, 30) is
  // returned.
  cubit_->addDrawnShape(shape(QStringLiteral("huge"), ShapeType::rect, {50, 30}, 1000, 1000));
  EXPECT_EQ(cubit_->nextFreePosition(5, 5), (Point{50, 30}));
  // Three undos remove the huge shape, i2 and i1.
  cubit_->undo();
  cubit_->undo();
  cubit_->undo();
  // Element i1 sits at (75, 75) as 20 × 10; a 0 × NaN box is 0.1 × 0.1 (4.1 with its margin)
  // stepped by 6 × 6, so all of ring 1 touches i1 and ring 2 starts below it.
  cubit_->setWorkArea({150, 150});
  cubit_->addImageElement(image(QStringLiteral("i1"), 200, 100));
  // The answer lies two 6 mm steps from the centre: 75 − 12 = 63.
  EXPECT_EQ(cubit_->nextFreePosition(0, NAN), (Point{75, 63}));
}

TEST_F(DocumentCubitTest, DxfImportMakesOneGroupPerColourInOrderOfAppearance) {
  draw(QStringLiteral("s"), {10, 10});
  // An empty vector group that the import does not reuse.
  cubit_->createGroup(GroupType::vector);  // index 1
  cubit_->select(QStringLiteral("s"));
  const auto line = [](Point a, Point b, int color) { return DxfEntity{VectorPath(a, {LineSeg{b}}), color}; };
  // Colours 1, 5, 1 and 3 at scale 2: one element per entity and one new group per colour,
  // numbered from 2 in order of first appearance.
  cubit_->addDxfEntities({line({0, 0}, {10, 0}, 1), line({0, 0}, {0, 20}, 5), line({10, 0}, {10, 20}, 1),
                          line({0, 20}, {10, 20}, 3)},
                         2.0);
  EXPECT_EQ(groupIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
  const auto& els = doc().elements();
  ASSERT_EQ(els.size(), 5u);
  std::vector<int> groupsOfNew;
  for (std::size_t i = 1; i < els.size(); ++i) groupsOfNew.push_back(els[i]->groupIndex());
  // Colour 1's two entities first, then 5, then 3.
  EXPECT_EQ(groupsOfNew, (std::vector<int>{2, 2, 3, 4}));
  EXPECT_EQ(els[1]->scaleX(), 2.0);
  const auto drawing = unionBounds({els.begin() + 1, els.end()});
  ASSERT_TRUE(drawing);
  // At scale 2 the 10 × 20 drawing becomes 20 × 40 mm.
  EXPECT_EQ(drawing->width(), 20);
  EXPECT_EQ(drawing->height(), 40);
  // The drawing's centre lands on the free position for 20 × 40 mm.
  EXPECT_EQ(drawing->center(), (Point{75, 75}));
  // The import leaves the selection on s.
  EXPECT_EQ(doc().selectedIds(), std::vector<QString>{QStringLiteral("s")});
  // Drawn shapes do not count as imports; only this DXF import does.
  EXPECT_EQ(cubit_->importRevision().value(), 1);
  // Nonsense scales import at scale 1; an empty list does nothing at all.
  cubit_->addDxfEntities({line({0, 0}, {4, 0}, 7)}, -3);
  EXPECT_EQ(doc().elements().back()->scaleX(), 1.0);
  const int revision = cubit_->historyRevision().value();
  cubit_->addDxfEntities({}, 1);
  EXPECT_EQ(cubit_->historyRevision().value(), revision);
}

TEST_F(DocumentCubitTest, MovingToAGroupChecksKindsAndRemovesGroupsLeftEmpty) {
  draw(QStringLiteral("a"), {10, 10});                            // group 0
  // Images go to their own image group 1.
  cubit_->addImageElement(image(QStringLiteral("img"), 10, 10));  // group 1
  const int two = cubit_->createGroup(GroupType::vector);
  ASSERT_EQ(two, 2);
  const int three = cubit_->createGroup(GroupType::vector);
  EXPECT_TRUE(cubit_->moveElementsToGroup({QStringLiteral("a")}, two));
  // Group 0 was emptied by the move and goes; the untouched empty group 3 stays.
  EXPECT_EQ(groupIndices(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(doc().elements()[0]->groupIndex(), 2);
  const int revision = cubit_->historyRevision().value();

  struct Row {
    const char* name;
    std::vector<QString> ids;
    int group;
    bool answer;
  };
  // Each row either fails (false) or succeeds with nothing to change (true); in neither case is a
  // checkpoint taken.
  const std::vector<Row> refused = {
      {"image into a vector group", {QStringLiteral("img")}, three, false},
      {"vector into an image group", {QStringLiteral("a")}, 1, false},
      {"mixed list", {QStringLiteral("a"), QStringLiteral("img")}, three, false},
      {"no such group", {QStringLiteral("a")}, 9, false},
      {"no ids", {}, three, false},
      {"already there", {QStringLiteral("a")}, two, true},
      {"unknown id", {QStringLiteral("zz")}, three, true},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(cubit_->moveElementsToGroup(r.ids, r.group), r.answer);
    EXPECT_EQ(cubit_->historyRevision().value(), revision);
  }
  EXPECT_TRUE(cubit_->moveElementsToGroup({QStringLiteral("a")}, three));
  // Moving a empties group 2, which is removed in turn.
  EXPECT_EQ(groupIndices(), (std::vector<int>{1, 3}));
  cubit_->undo();  // one step undoes both publications
  EXPECT_EQ(groupIndices(), (std::vector<int>{1, 2, 3}));
}

TEST_F(DocumentCubitTest, RemovingTheSelectionRemovesGroupsItEmptied) {
  draw(QStringLiteral("a"), {10, 10});
  const int spare = cubit_->createGroup(GroupType::vector);
  // b joins the last vector group, the spare one.
  draw(QStringLiteral("b"), {40, 10});  // goes to the last vector group: the spare one
  EXPECT_EQ(doc().elements()[1]->groupIndex(), spare);
  const int empty = cubit_->createGroup(GroupType::image);
  cubit_->selectMany({QStringLiteral("b")});
  cubit_->removeSelected();
  // Removing b empties group 1, which goes; image group 2 was already empty and stays.
  EXPECT_EQ(groupIndices(), (std::vector<int>{0, empty}));
  EXPECT_TRUE(doc().selectedIds().empty());
  const int revision = cubit_->historyRevision().value();
  cubit_->removeSelected();  // nothing selected
  EXPECT_EQ(cubit_->historyRevision().value(), revision);

  cubit_->select(QStringLiteral("a"));
  // Removing a group also removes its elements and drops them from the selection.
  cubit_->removeGroup(0);
  EXPECT_TRUE(doc().elements().empty());
  EXPECT_TRUE(doc().selectedIds().empty());
  EXPECT_EQ(groupIndices(), (std::vector<int>{empty}));
}

TEST_F(DocumentCubitTest, DuplicatesGoRightByTheSelectionWidthAndPastesGetFreshIds) {
  draw(QStringLiteral("a"), {10, 10}, 10, 4);
  draw(QStringLiteral("b"), {30, 10}, 10, 4);
  // a spans 5..15 and b spans 25..35; the copies move 40 mm right (a 10 to 50, b 30 to 70).
  cubit_->selectMany({QStringLiteral("b"), QStringLiteral("a")});  // 5..35: 30 mm wide
  cubit_->duplicateSelected();
  const auto& els = doc().elements();
  ASSERT_EQ(els.size(), 4u);
  EXPECT_EQ(els[2]->position(), (Point{70, 10}));  // b's copy first: selection order
  EXPECT_EQ(els[3]->position(), (Point{50, 10}));
  EXPECT_EQ(doc().selectedIds(), (std::vector<QString>{els[2]->id(), els[3]->id()}));
  // b's copy takes the first fresh id because it is copied first.
  EXPECT_EQ(els[2]->id(), QStringLiteral("id1"));

  // A selection without geometry steps 10 mm.
  cubit_->addTextElement(std::make_shared<const TextElement>(ElementCommon{QStringLiteral("t")},
                                                             TextElement::Content{}, std::vector<Polyline>{}),
                         false);
  cubit_->duplicateSelected();
  EXPECT_EQ(doc().elements().back()->position() - doc().elements()[4]->position(), (Point{10, 0}));

  const auto before = doc().elements().size();
  // a at (10, 10) with offset (5, 5) lands at (15, 15), gets a fresh id and becomes the only
  // selection.
  cubit_->pasteElements({els[0]}, {5, 5});
  EXPECT_EQ(doc().elements().size(), before + 1);
  EXPECT_EQ(doc().elements().back()->position(), (Point{15, 15}));
  EXPECT_NE(doc().elements().back()->id(), QStringLiteral("a"));
  EXPECT_EQ(doc().selectedIds(), std::vector<QString>{doc().elements().back()->id()});
}

TEST_F(DocumentCubitTest, PastedCopiesOfADeletedGroupGoToAGroupOfTheirKind) {
  draw(QStringLiteral("a"), {10, 10});
  cubit_->addImageElement(image(QStringLiteral("img"), 10, 10));
  const std::vector<ElementPtr> clipboard = doc().elements();
  // clearAll removes groups too, so the indices start again from 0.
  cubit_->clearAll();
  // The old indices now name groups of the other type.
  ASSERT_EQ(cubit_->createGroup(GroupType::image), 0);
  const int vector = cubit_->createGroup(GroupType::vector);
  cubit_->pasteElements(clipboard, {0, 0});
  ASSERT_EQ(doc().elements().size(), 2u);
  // a's old group 0 is now an image group, so its copy goes to the vector group 1.
  EXPECT_EQ(doc().elements()[0]->groupIndex(), vector);
  const DesignGroup* imageGroup = doc().groupByIndex(doc().elements()[1]->groupIndex());
  ASSERT_NE(imageGroup, nullptr);
  // The image copy's old index 1 is now a vector group; it lands in a new image group 2, not in
  // image group 0.
  EXPECT_EQ(imageGroup->index, 2);
  EXPECT_EQ(imageGroup->type, GroupType::image);
  // Copies whose group still exists keep it.
  cubit_->pasteElements({doc().elements()[1]}, {1, 0});
  EXPECT_EQ(doc().elements()[2]->groupIndex(), 2);
  EXPECT_EQ(doc().groups().size(), 3u);
}

TEST_F(DocumentCubitTest, TextsJoinAGroupOfTheirFillThatAlreadyHoldsText) {
  draw(QStringLiteral("shape"), {0, 0});  // vector group 0, outline
  cubit_->addTextElement(text(QStringLiteral("t1")), false);
  // t1 wants outline and no group holds text, so it joins the last outline group 0.
  EXPECT_EQ(doc().elements()[1]->groupIndex(), 0);  // no text group yet: last outline group
  cubit_->addTextElement(text(QStringLiteral("t2")), true);
  // No filled group exists, so a new one is made with fill set.
  EXPECT_EQ(doc().elements()[2]->groupIndex(), 1);  // no fill group: a new one
  EXPECT_TRUE(doc().groupByIndex(1)->settings.fill);
  cubit_->createGroup(GroupType::vector);  // 2, outline, without text
  cubit_->addTextElement(text(QStringLiteral("t3")), false);
  // Group 0 wins over the later empty outline group 2 because it already holds text.
  EXPECT_EQ(doc().elements()[3]->groupIndex(), 0);  // the outline group that holds text wins
  EXPECT_EQ(doc().selectedIds(), std::vector<QString>{QStringLiteral("t3")});
  // Texts do not land on each other.
  EXPECT_FALSE(doc().elements()[1]->bounds().united(doc().elements()[3]->bounds()) ==
               doc().elements()[1]->bounds());
}

TEST_F(DocumentCubitTest, ReplacingATextKeepsItsPlaceAndMovesItOnlyWhenItSharesItsGroup) {
  cubit_->addTextElement(text(QStringLiteral("alone")), false);  // group 0
  cubit_->moveElements({QStringLiteral("alone")}, {3, 4});
  // After this, "alone" sits at (3, 4) with scale 2.
  cubit_->updateElement(doc().elements()[0]->copyWith({.scaleX = 2.0}));
  const ElementPtr old = doc().elements()[0];
  draw(QStringLiteral("shape"), {0, 0});                        // joins group 0 as the last vector group
  cubit_->addTextElement(text(QStringLiteral("other")), true);  // group 1, filled

  // "alone" shares group 0 with the shape: the filled text group takes it.
  cubit_->replaceTextElement(QStringLiteral("alone"), text(QStringLiteral("new"), QStringLiteral("Bye")),
                             true);
  const ElementPtr now = doc().elements()[0];
  EXPECT_EQ(now->id(), QStringLiteral("alone"));
  // The replacement keeps the old id, position and scale.
  EXPECT_EQ(now->position(), old->position());
  EXPECT_EQ(now->scaleX(), 2.0);
  EXPECT_EQ(now->groupIndex(), 1);
  EXPECT_EQ(now->as<TextElement>()->text(), QStringLiteral("Bye"));
  EXPECT_EQ(doc().selectedIds(), std::vector<QString>{QStringLiteral("alone")});
  // Its scale differs from its bake: a re-bake is pending.
  EXPECT_TRUE(timer_->isActive());

  // "other" is now not alone either; make a text alone in its group and switch its fill.
  cubit_->clearAll();
  cubit_->addTextElement(text(QStringLiteral("solo")), false);
  // Alone in its group, solo stays there and group 0's fill is switched instead of a new group
  // being made.
  cubit_->replaceTextElement(QStringLiteral("solo"), text(QStringLiteral("x"), QStringLiteral("Solo")), true);
  EXPECT_EQ(groupIndices(), std::vector<int>{0});
  EXPECT_TRUE(doc().groups()[0].settings.fill);
  const int revision = cubit_->historyRevision().value();
  // An unknown id changes nothing and takes no checkpoint.
  cubit_->replaceTextElement(QStringLiteral("nobody"), text(QStringLiteral("y")), true);
  EXPECT_EQ(cubit_->historyRevision().value(), revision);
}

TEST_F(DocumentCubitTest, EnlargedTextsAreRebakedAfterTheDragWithAFinerTolerance) {
  cubit_->addTextElement(text(QStringLiteral("t")), false);
  const ElementPtr baked = doc().elements()[0];
  ASSERT_EQ(baked->as<TextElement>()->toleranceMm(), 0.05);
  struct Row {
    double scale;
    bool rebaked;
  };
  // Beyond 20 % either way the outlines are baked again at tolerance / scale.
  for (const Row& r : std::vector<Row>{{1.1, false}, {0.9, false}, {2.0, true}, {0.5, true}}) {
    SCOPED_TRACE(r.scale);
    // Each row starts from the original bake with the start count reset.
    cubit_->updateElement(baked);
    timer_->starts_ = 0;
    cubit_->beginInteraction();
    cubit_->updateElement(baked->copyWith({.scaleX = r.scale, .scaleY = r.scale}));
    cubit_->endInteraction();
    EXPECT_EQ(timer_->starts_, r.rebaked ? 1 : 0);
    if (!r.rebaked) continue;
    // The re-bake waits 250 ms after the drag ends.
    EXPECT_EQ(timer_->delay_, std::chrono::milliseconds(250));
    const int revision = cubit_->historyRevision().value();
    timer_->fire();
    const TextElement* t = doc().elements()[0]->as<TextElement>();
    // The new tolerance is 0.05 / scale: 0.025 at scale 2 and 0.1 at scale 0.5.
    EXPECT_DOUBLE_EQ(t->toleranceMm(), 0.05 / r.scale);
    EXPECT_EQ(t->scaleX(), r.scale);
    EXPECT_NE(t->polylines(), baked->as<TextElement>()->polylines());
    EXPECT_EQ(cubit_->historyRevision().value(), revision);  // no checkpoint of its own
    // Undo goes back to before the drag, with the old outlines.
    cubit_->undo();
    EXPECT_TRUE(sameElement(doc().elements()[0], baked));
  }
  // A text whose font is gone keeps its outlines.
  const auto orphan = std::make_shared<const TextElement>(
      ElementCommon{QStringLiteral("o"), 0, {}, 3, 3},
      TextElement::Content{QStringLiteral("A"), QStringLiteral("/nonexistent.ttf"), 10, 1, 0, 0.05},
      std::vector<Polyline>{Polyline{{{0, 0}, {1, 0}, {0, 1}}, true}});
  // Replaces the element "t" because the copy takes its id.
  cubit_->updateElement(orphan->copyWith({.id = QStringLiteral("t")}));
  const ElementPtr kept = doc().elements()[0];
  // The font cannot be loaded, so the re-bake leaves the element as it was.
  cubit_->rebakeTextNow();
  EXPECT_TRUE(sameElement(doc().elements()[0], kept));
  // After closing, a pending re-bake does nothing.
  cubit_->updateElement(baked->copyWith({.scaleX = 3.0}));
  cubit_->scheduleTextRebake();
  // close stops the pending timer, and a later rebakeTextNow does nothing: the tolerance stays
  // 0.05.
  cubit_->close();
  EXPECT_FALSE(timer_->isActive());
  cubit_->rebakeTextNow();
  EXPECT_EQ(doc().elements()[0]->as<TextElement>()->toleranceMm(), 0.05);
}

TEST_F(DocumentCubitTest, PlacingScalesAboutTheSelectionsCornerImagesByTheirOutputSize) {
  draw(QStringLiteral("a"), {10, 10}, 10, 10);                      // 5..15
  // 100 × 100 pixels import as 10 × 10 mm at the centre (75, 75); the move puts it at 25..35.
  cubit_->addImageElement(image(QStringLiteral("img"), 100, 100));  // 10 × 10 mm at the centre
  cubit_->moveElements({QStringLiteral("img")}, {-45, -45});        // 25..35
  // The selection spans 5..35 in both axes, a 30 × 30 box; 60 × 15 at corner (100, 0) scales x by
  // 2 and y by 0.5 about its top-left corner.
  cubit_->placeElements({QStringLiteral("a"), QStringLiteral("img")}, {100, 0}, 60, 15);
  const auto u = cubit_->boundsOf({QStringLiteral("a"), QStringLiteral("img")});
  ASSERT_TRUE(u);
  EXPECT_DOUBLE_EQ(u->left, 100);
  EXPECT_DOUBLE_EQ(u->top, 0);
  EXPECT_DOUBLE_EQ(u->width(), 60);
  EXPECT_DOUBLE_EQ(u->height(), 15);
  const auto* img = doc().elements()[1]->as<ImageElement>();
  // The image widens through its output width (10 × 2 = 20 mm) and its scale stays 1.
  EXPECT_DOUBLE_EQ(img->outputWidth(), 20);
  EXPECT_EQ(img->scaleX(), 1.0);
  EXPECT_DOUBLE_EQ(doc().elements()[0]->scaleX(), 2.0);
  // A zero size keeps that axis; unknown ids do nothing.
  cubit_->placeElements({QStringLiteral("a")}, {0, 0}, 0, -1);
  // Size 0 and size −1 both keep the current 20 × 5 box; only the corner moves to (0, 0), so the
  // centre is (10, 2.5).
  EXPECT_EQ(doc().elements()[0]->position(), (Point{10, 2.5}));
  EXPECT_DOUBLE_EQ(doc().elements()[0]->scaleY(), 0.5);
  const int revision = cubit_->historyRevision().value();
  cubit_->placeElements({QStringLiteral("zz")}, {0, 0}, 1, 1);
  EXPECT_EQ(cubit_->historyRevision().value(), revision);
}

TEST_F(DocumentCubitTest, GroupOperations) {
  EXPECT_EQ(cubit_->createGroup(GroupType::vector), 0);
  EXPECT_EQ(cubit_->createGroup(GroupType::image), 1);
  EXPECT_EQ(cubit_->createGroup(GroupType::vector), 2);
  // The arguments are list positions, and an out-of-range target is clamped: moving position 0 to
  // 99 puts group 0 last.
  cubit_->reorderGroups(0, 99);
  EXPECT_EQ(groupIndices(), (std::vector<int>{1, 2, 0}));
  // Position 2 now holds group 0; a target of −4 is clamped to the front.
  cubit_->reorderGroups(2, -4);
  EXPECT_EQ(groupIndices(), (std::vector<int>{0, 1, 2}));
  DesignGroup g = doc().groups()[2];
  g = g.copyWith(g.settings.copyWith({.power = 30}));
  cubit_->updateGroup(g);
  EXPECT_EQ(doc().groupByIndex(2)->power(), 30);
  cubit_->removeGroup(2);
  // The next index is one past the largest existing one, so removing group 2 frees index 2 again.
  EXPECT_EQ(cubit_->createGroup(GroupType::vector), 2);  // the largest index is handed out again
}

TEST_F(DocumentCubitTest, DrawnShapesDisarmTheToolAndSelectionOperations) {
  cubit_->setDrawTool(ShapeType::circle);
  EXPECT_EQ(doc().activeDrawTool(), ShapeType::circle);
  cubit_->addImageElement(image(QStringLiteral("img"), 10, 10));
  draw(QStringLiteral("a"), {10, 10});
  EXPECT_FALSE(doc().activeDrawTool().has_value());
  // The image occupies group 0 and no vector group exists, so the shape gets a new outline group
  // 1.
  EXPECT_EQ(doc().elements()[1]->groupIndex(), 1);  // no vector group yet: a new one
  EXPECT_FALSE(doc().groupByIndex(1)->settings.fill);
  cubit_->toggleSelect(QStringLiteral("img"));
  // toggleSelect adds img after a, which was selected when it was drawn.
  EXPECT_EQ(doc().selectedIds(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("img")}));
  cubit_->toggleSelect(QStringLiteral("a"));
  EXPECT_EQ(doc().selectedIds(), std::vector<QString>{QStringLiteral("img")});
  cubit_->setDrawTool(ShapeType::line);
  cubit_->setDrawTool(std::nullopt);
  EXPECT_FALSE(doc().activeDrawTool().has_value());
  // Only the image and the shape took checkpoints; tool and selection changes take none.
  EXPECT_EQ(cubit_->historyRevision().value(), 2);
}

TEST_F(DocumentCubitTest, ClampingKeepsElementsInsideOrLetsThemMoveInwards) {
  // The area is 150 × 150; edge spans x 140..160, inside spans 40..60 by 45..55, and wide spans
  // −75..225 by 95..105.
  draw(QStringLiteral("edge"), {150, 50}, 20, 10);  // x 140..160 on a 150 mm area
  draw(QStringLiteral("inside"), {50, 50}, 20, 10);
  draw(QStringLiteral("wide"), {75, 100}, 300, 10);
  struct Row {
    const char* name;
    QString id;
    Point delta;
    Point expected;
  };
  // edge may move left by up to 140 (its left edge to 0) but not right. inside stops at 90 (60 +
  // 90 = 150) and −45 (45 − 45 = 0). wide is free in x, yet y stops at 45 (105 + 45 = 150).
  const std::vector<Row> rows = {
      {"partly out: inwards up to the origin", QStringLiteral("edge"), {-500, 0}, {-140, 0}},
      {"partly out: not further out", QStringLiteral("edge"), {5, 0}, {0, 0}},
      {"inside: stops at the edges", QStringLiteral("inside"), {200, -100}, {90, -45}},
      {"inside: free within", QStringLiteral("inside"), {10, 10}, {10, 10}},
      {"wider than the area: x free", QStringLiteral("wide"), {500, 100}, {500, 45}},
      {"unknown: unchanged", QStringLiteral("zz"), {500, 500}, {500, 500}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(cubit_->clampDeltaToWorkArea({r.id}, r.delta), r.expected);
  }
}

TEST_F(DocumentCubitTest, HitTestPrefersTheSmallestAndTracesOutlinesUnlessFilled) {
  // The filled group is created first, so it is group 0 and big and dot go there.
  const int filled = cubit_->createGroup(GroupType::vector);
  DesignGroup g = *doc().groupByIndex(filled);
  cubit_->updateGroup(g.copyWith(g.settings.copyWith({.fill = true})));
  // big covers 30..70 filled; dot is a radius-2 circle at (55, 55).
  cubit_->addDrawnShape(shape(QStringLiteral("big"), ShapeType::rect, {50, 50}, 40, 40));
  cubit_->addDrawnShape(shape(QStringLiteral("dot"), ShapeType::circle, {55, 55}, 0, 0, 2));
  cubit_->createGroup(GroupType::vector);  // outline group: later shapes go here
  // frame outlines 100..140 by 30..70, and the line runs from x 40 to 60 on y = 120.
  cubit_->addDrawnShape(shape(QStringLiteral("frame"), ShapeType::rect, {120, 50}, 40, 40));
  cubit_->addDrawnShape(shape(QStringLiteral("line"), ShapeType::line, {50, 120}, 20, 0));
  cubit_->addImageElement(image(QStringLiteral("img"), 100, 100));
  // Put the image at 70..80 × 125..135.
  cubit_->moveElements({QStringLiteral("img")}, Point{75, 130} - doc().elements().back()->position());

  struct Row {
    const char* name;
    Point at;
    double tolerance;
    QString expected;  // empty: nothing
  };
  // Hits prefer the smallest element (dot over big). A filled box is widened by the tolerance but
  // half-open, so 29.6 hits and 70.5 does not. Outlines hit only within the tolerance of an edge,
  // the closing edge included. A point 1 mm past the line's end misses.
  const std::vector<Row> rows = {
      {"inside the small filled circle", {55, 55}, 0.5, QStringLiteral("dot")},
      {"inside the filled square only", {40, 40}, 0.5, QStringLiteral("big")},
      {"filled: widened by the tolerance", {29.6, 50}, 0.5, QStringLiteral("big")},
      {"filled: right edge is open", {70.5, 50}, 0.5, QString()},
      {"outline: inside is empty", {120, 50}, 0.5, QString()},
      {"outline: near an edge", {110, 30.3}, 0.5, QStringLiteral("frame")},
      {"outline: the closing edge counts", {99.7, 40}, 0.5, QStringLiteral("frame")},
      {"line: near", {55, 120.2}, 0.5, QStringLiteral("line")},
      {"line: beyond its end", {61, 120}, 0.5, QString()},
      {"image: anywhere inside", {75, 130}, 0.1, QStringLiteral("img")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ElementPtr hit = cubit_->hitTest(r.at, r.tolerance);
    EXPECT_EQ(hit ? hit->id() : QString(), r.expected);
  }
}

TEST_F(DocumentCubitTest, MarqueeSelectsContainedOrCrossingElements) {
  // frame spans 30..70 and small spans 48..52.
  cubit_->addDrawnShape(shape(QStringLiteral("frame"), ShapeType::rect, {50, 50}, 40, 40));  // 30..70
  cubit_->addDrawnShape(shape(QStringLiteral("small"), ShapeType::rect, {50, 50}, 4, 4));    // 48..52
  cubit_->addImageElement(image(QStringLiteral("img"), 100, 100));
  cubit_->moveElements({QStringLiteral("img")},
                       Point{100, 100} - doc().elements().back()->position());  // 95..105
  struct Row {
    const char* name;
    Rect rect;
    std::vector<QString> contained;
    std::vector<QString> crossing;
  };
  // Rects are left, top, right, bottom, and the ids come in document order. A marquee that only
  // touches the image's right edge at 105 does not cross it, while one from 104 does. A corner on
  // the marquee's left or top edge counts; one on its right edge does not.
  const std::vector<Row> rows = {
      {"inside the frame, around the small one",
       {45, 45, 55, 55},
       {QStringLiteral("small")},
       {QStringLiteral("small")}},
      {"across the frame's left edge", {20, 40, 35, 60}, {}, {QStringLiteral("frame")}},
      {"everything",
       {0, 0, 200, 200},
       {QStringLiteral("frame"), QStringLiteral("small"), QStringLiteral("img")},
       {QStringLiteral("frame"), QStringLiteral("small"), QStringLiteral("img")}},
      {"touching the image's edge only", {105, 95, 110, 105}, {}, {}},
      {"overlapping the image", {104, 95, 110, 105}, {}, {QStringLiteral("img")}},
      // A frame corner exactly on the marquee's right edge is outside (right is exclusive).
      {"frame corner on the right edge", {20, 20, 30, 30}, {}, {}},
      {"frame corner on the left edge", {30, 30, 40, 31}, {}, {QStringLiteral("frame")}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(cubit_->idsContainedInRect(r.rect), r.contained);
    EXPECT_EQ(cubit_->idsCrossingRect(r.rect), r.crossing);
  }
}

TEST(ScaledElementTest, ImagesResizeByOutputOthersByScale) {
  QImage picture(10, 20, QImage::Format_ARGB32);
  const ElementPtr img = ImageElement::imported(QStringLiteral("i"), picture, QString());
  // The 10 × 20 picture outputs 1 × 2 mm; scaling by 2 × 3 gives an output height of 6 and leaves
  // the image's scale at 1.
  const ElementPtr scaledImage = scaledElement(img, {1, 2}, 2, 3);
  EXPECT_EQ(scaledImage->position(), (Point{1, 2}));
  EXPECT_DOUBLE_EQ(scaledImage->as<ImageElement>()->outputHeight(), 6);
  EXPECT_EQ(scaledImage->scaleY(), 1);
  const ElementPtr circle = std::make_shared<const ShapeElement>(
      ElementCommon{QStringLiteral("c"), 0, {}, 2, 2}, ShapeType::circle, 0, 0, 1);
  // Other kinds multiply their existing scale: 2 × 0.5 = 1 and 2 × 3 = 6.
  const ElementPtr scaled = scaledElement(circle, {5, 5}, 0.5, 3);
  EXPECT_EQ(scaled->scaleX(), 1);
  EXPECT_EQ(scaled->scaleY(), 6);
}

}  // namespace
}  // namespace orbel
