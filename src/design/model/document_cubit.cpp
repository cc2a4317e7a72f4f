/*
 * Holds the design document and turns each edit into a new whole document published through emit,
 * usually after the previous state has been pushed for undo. Structural edits call checkpoint
 * directly. Property edits go through commitUnlessInteracting, so between beginInteraction and
 * endInteraction only the first snapshot is taken and a drag becomes one undo step. Adding,
 * pasting and regrouping create groups as needed, and removal and regrouping drop groups the edit
 * left empty. Texts whose scale has drifted from the scale they were baked at are re-converted
 * after a delay, and this adds no undo step.
 */
#include "design/model/document_cubit.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "design/font/font_service.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/document_geometry.h"
#include "design/model/dxf_element.h"

namespace orbel {

namespace {

// The baked tolerance may differ from the wanted one by up to this factor either way before a text
// is re-baked; see needsRebake.
constexpr double kRebakeRatio = 1.2;

std::unordered_set<QString> idSet(const std::vector<QString>& ids) {
  return {ids.begin(), ids.end()};
}

// The group a new text goes to: from the last group back, a vector group of that fill that
// already holds text; else the last vector group of that fill; else none (a new one is made).
std::optional<int> textGroupFor(const DesignDocument& doc, bool fill) {
  const auto& groups = doc.groups();
  std::unordered_set<int> withText;
  for (const ElementPtr& e : doc.elements()) {
    if (e->kind() == ElementKind::text) withText.insert(e->groupIndex());
  }
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    if (it->type == GroupType::vector && it->settings.fill == fill && withText.count(it->index))
      return it->index;
  }
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    if (it->type == GroupType::vector && it->settings.fill == fill) return it->index;
  }
  return std::nullopt;
}

// Images fit only image groups, and every other kind fits only groups that are not image groups.
bool fitsGroup(const DesignElement& e, const DesignGroup& g) {
  return (e.kind() == ElementKind::image) == (g.type == GroupType::image);
}

}  // namespace

DocumentCubit::DocumentCubit() : DocumentCubit(Dependencies{}) {}

// A missing timer or id source is filled in here, so later code calls them without null checks. A
// null fonts pointer is resolved on each use by fonts().
DocumentCubit::DocumentCubit(Dependencies deps)
    : Cubit<DesignDocument>(DesignDocument{}), deps_(std::move(deps)) {
  if (!deps_.rebakeTimer) deps_.rebakeTimer = std::make_unique<QtOneShotTimer>();
  if (!deps_.newId) deps_.newId = [] { return newElementId(); };
}

DocumentCubit::~DocumentCubit() {
  // Stopping the timer keeps its callback, which captures this, from running after the holder is
  // gone.
  close();
}

void DocumentCubit::close() {
  closed_ = true;
  deps_.rebakeTimer->stop();
}

FontService& DocumentCubit::fonts() const {
  return deps_.fonts ? *deps_.fonts : FontService::instance();
}

// ---- history

void DocumentCubit::checkpoint() {
  // The whole document is stored; its elements are shared pointers, so one snapshot costs a
  // pointer per element. Past fifty snapshots the oldest is dropped, and any new step invalidates
  // redo.
  undo_.push_back(state());
  if (undo_.size() > kUndoLimit) undo_.pop_front();
  redo_.clear();
  historyRevision_.increment();
}

void DocumentCubit::checkpointUnlessInteracting() {
  if (!interacting_) checkpoint();
}

void DocumentCubit::commitUnlessInteracting(DesignDocument next) {
  // Equal documents produce neither a snapshot nor an emit, so a no-op edit leaves no empty undo
  // step.
  if (next == state()) return;
  checkpointUnlessInteracting();
  emit(std::move(next));
}

void DocumentCubit::undo() {
  if (undo_.empty()) return;
  // Undo or redo in the middle of a drag ends the interaction, so the next edit takes its own
  // snapshot again.
  interacting_ = false;
  redo_.push_back(state());
  DesignDocument previous = std::move(undo_.back());
  undo_.pop_back();
  emit(std::move(previous));
  historyRevision_.increment();
}

void DocumentCubit::redo() {
  if (redo_.empty()) return;
  interacting_ = false;
  undo_.push_back(state());
  DesignDocument next = std::move(redo_.back());
  redo_.pop_back();
  emit(std::move(next));
  historyRevision_.increment();
}

void DocumentCubit::beginInteraction() {
  // A repeated begin is ignored, which keeps the single snapshot taken when the drag started.
  if (interacting_) return;
  checkpoint();
  interacting_ = true;
}

void DocumentCubit::endInteraction() {
  interacting_ = false;
  // Scaling during the drag may have moved texts far from their baked tolerance; they are
  // re-checked only now, not on every frame.
  scheduleTextRebake();
}

// ---- selection and tool

void DocumentCubit::select(const QString& id) {
  // Selection changes emit without a checkpoint, so they are not undo steps. Undo still restores
  // the selection stored in each snapshot.
  emit(state().copyWith({.selectedIds = std::vector<QString>{id}}));
}

void DocumentCubit::selectMany(const std::vector<QString>& ids) {
  emit(state().copyWith({.selectedIds = ids}));
}

void DocumentCubit::toggleSelect(const QString& id) {
  std::vector<QString> ids = state().selectedIds();
  if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) {
    ids.erase(it);
  } else {
    ids.push_back(id);
  }
  emit(state().copyWith({.selectedIds = std::move(ids)}));
}

void DocumentCubit::clearSelection() {
  emit(state().copyWith({.selectedIds = std::vector<QString>{}}));
}

void DocumentCubit::setDrawTool(std::optional<ShapeType> tool) {
  emit(state().copyWith({.activeDrawTool = tool, .clearDrawTool = !tool}));
}

// ---- adding

void DocumentCubit::addTextElement(const std::shared_ptr<const TextElement>& text, bool fill) {
  if (!text) return;
  // The snapshot is taken before any group is created, so one undo removes both the text and a
  // group made for it.
  checkpoint();
  const DesignDocument& doc = state();
  std::vector<DesignGroup> groups = doc.groups();
  int index = 0;
  if (const auto found = textGroupFor(doc, fill)) {
    index = *found;
  } else {
    index = doc.nextGroupIndex();
    groups.push_back(DesignGroup::newGroup(index, GroupType::vector, fill));
  }
  const Rect b = text->bounds();
  // The incoming text's own bounds size the free spot; the copy then gets that position and the
  // chosen group.
  const Point at = nextFreePosition(b.width(), b.height());
  std::vector<ElementPtr> elements = doc.elements();
  elements.push_back(text->copyWith({.groupIndex = index, .position = at}));
  emit(doc.copyWith({.groups = std::move(groups),
                     .elements = std::move(elements),
                     .selectedIds = std::vector<QString>{text->id()}}));
}

void DocumentCubit::replaceTextElement(const QString& id, const std::shared_ptr<const TextElement>& text,
                                       bool fill) {
  // The id is checked before the checkpoint, so an unknown id leaves no undo step.
  if (!text || !state().elementById(id)) return;
  checkpoint();
  const DesignDocument& doc = state();
  const auto& current = doc.elements();
  const auto oldIt =
      std::find_if(current.begin(), current.end(), [&id](const ElementPtr& e) { return e->id() == id; });
  if (oldIt == current.end()) return;
  const ElementPtr old = *oldIt;
  // The fill setting belongs to the group. If other elements share the old group, changing its
  // fill would change them too, so the text moves to another group instead.
  const bool shared = std::any_of(current.begin(), current.end(), [&old](const ElementPtr& e) {
    return e != old && e->groupIndex() == old->groupIndex();
  });
  std::vector<DesignGroup> groups = doc.groups();
  int index = old->groupIndex();
  if (shared) {
    if (const auto found = textGroupFor(doc, fill)) {
      index = *found;
    } else {
      index = doc.nextGroupIndex();
      groups.push_back(DesignGroup::newGroup(index, GroupType::vector, fill));
    }
  } else {
    // The text is alone in its group, so the group keeps its index and only its fill changes.
    for (DesignGroup& g : groups) {
      if (g.index == index) g = g.copyWith(g.settings.copyWith({.fill = fill}));
    }
  }
  std::vector<ElementPtr> elements = current;
  // The replacement keeps the old id, position and scale, so an edited text stays where the user
  // placed and sized it.
  elements[static_cast<std::size_t>(oldIt - current.begin())] = text->copyWith({.id = id,
                                                                                .groupIndex = index,
                                                                                .position = old->position(),
                                                                                .scaleX = old->scaleX(),
                                                                                .scaleY = old->scaleY()});
  emit(doc.copyWith({.groups = std::move(groups),
                     .elements = std::move(elements),
                     .selectedIds = std::vector<QString>{id}}));
  // The new outlines were baked for the incoming text, but the copy carries the old scale, so the
  // tolerance may now be wrong for it.
  scheduleTextRebake();
}

void DocumentCubit::addImageElement(const std::shared_ptr<const ImageElement>& image) {
  if (!image) return;
  checkpoint();
  const DesignDocument& doc = state();
  // Each image gets a group of its own.
  const DesignGroup group = DesignGroup::newGroup(doc.nextGroupIndex(), GroupType::image);
  std::vector<DesignGroup> groups = doc.groups();
  groups.push_back(group);
  std::vector<ElementPtr> elements = doc.elements();
  elements.push_back(
      image->copyWith({.groupIndex = group.index,
                       .position = nextFreePosition(image->outputWidth(), image->outputHeight())}));
  emit(doc.copyWith({.groups = std::move(groups),
                     .elements = std::move(elements),
                     .selectedIds = std::vector<QString>{image->id()}}));
  // Tells the canvas to bring the imported content into view.
  importRevision_.increment();
}

void DocumentCubit::addDxfEntities(const std::vector<DxfEntity>& entities, double scale) {
  if (entities.empty()) return;
  checkpoint();
  // A non-positive, infinite or NaN scale is treated as 1.
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  const DesignDocument& doc = state();
  std::vector<VectorPath> paths;
  paths.reserve(entities.size());
  for (const DxfEntity& e : entities) paths.push_back(e.path);
  const Rect b = unionPathBounds(paths);
  const Point free = nextFreePosition(b.width() * scale, b.height() * scale);
  // World point = local × scale + position, so the centre of the drawing lands exactly on the free
  // point. Example: centre (10, 5), scale 2 and free point (50, 50) give position (30, 40), and
  // (10, 5) × 2 + (30, 40) = (50, 50).
  const Point position = free - b.center() * scale;

  std::vector<DesignGroup> groups = doc.groups();
  std::vector<ElementPtr> elements = doc.elements();
  std::map<int, int> groupOfColor;
  std::vector<int> colorOrder;
  for (const DxfEntity& e : entities) {
    // emplace succeeds only the first time a colour is seen, so colorOrder keeps first-appearance
    // order. Example: colours 7, 1, 7, 3 get new groups in the order 7, 1, 3.
    if (groupOfColor.emplace(e.color, 0).second) colorOrder.push_back(e.color);
  }
  int next = doc.nextGroupIndex();
  for (int color : colorOrder) {
    groupOfColor[color] = next;
    groups.push_back(DesignGroup::newGroup(next, GroupType::vector));
    ++next;
  }
  // Elements are appended colour by colour, with one element per entity, and all share one
  // position and scale so the drawing keeps its layout.
  for (int color : colorOrder) {
    for (const DxfEntity& e : entities) {
      if (e.color != color) continue;
      elements.push_back(std::make_shared<const DxfElement>(
          ElementCommon{deps_.newId(), groupOfColor[color], position, scale, scale},
          std::vector<VectorPath>{e.path}));
    }
  }
  emit(doc.copyWith({.groups = std::move(groups), .elements = std::move(elements)}));
  importRevision_.increment();
}

void DocumentCubit::addDrawnShape(const ElementPtr& element) {
  if (!element) return;
  checkpoint();
  const DesignDocument& doc = state();
  std::vector<DesignGroup> groups = doc.groups();
  std::optional<int> index;
  // A drawn shape joins the last vector group in the list; a group is made only when no vector
  // group exists.
  for (auto it = groups.rbegin(); it != groups.rend() && !index; ++it) {
    if (it->type == GroupType::vector) index = it->index;
  }
  if (!index) {
    index = doc.nextGroupIndex();
    groups.push_back(DesignGroup::newGroup(*index, GroupType::vector));
  }
  std::vector<ElementPtr> elements = doc.elements();
  elements.push_back(element->copyWith({.groupIndex = *index}));
  emit(doc.copyWith({.groups = std::move(groups),
                     .elements = std::move(elements),
                     .selectedIds = std::vector<QString>{element->id()},
                     .clearDrawTool = true}));
}

// ---- changing elements

void DocumentCubit::updateElement(const ElementPtr& element) {
  if (element) updateElements({element});
}

void DocumentCubit::updateElements(const std::vector<ElementPtr>& replacements) {
  // Null replacements are skipped. For duplicate ids the first one wins, and ids not in the
  // document are ignored.
  if (replacements.empty()) return;
  std::unordered_map<QString, ElementPtr> byId;
  for (const ElementPtr& e : replacements) {
    if (e) byId.emplace(e->id(), e);
  }
  std::vector<ElementPtr> elements = state().elements();
  bool changed = false;
  for (ElementPtr& e : elements) {
    auto it = byId.find(e->id());
    // Replacements equal to the current element do not count as a change, so re-sending the same
    // element adds no undo step.
    if (it == byId.end() || sameElement(e, it->second)) continue;
    e = it->second;
    changed = true;
  }
  if (changed) commitUnlessInteracting(state().copyWith({.elements = std::move(elements)}));
}

void DocumentCubit::moveElements(const std::vector<QString>& ids, Point delta) {
  // A zero delta returns before any copy is made.
  if (ids.empty() || delta == Point{}) return;
  const auto wanted = idSet(ids);
  std::vector<ElementPtr> elements = state().elements();
  bool changed = false;
  for (ElementPtr& e : elements) {
    if (!wanted.count(e->id())) continue;
    e = e->copyWith({.position = e->position() + delta});
    changed = true;
  }
  if (changed) commitUnlessInteracting(state().copyWith({.elements = std::move(elements)}));
}

void DocumentCubit::placeElements(const std::vector<QString>& ids, Point topLeft, double width,
                                  double height) {
  if (ids.empty()) return;
  const std::optional<Rect> u = boundsOf(ids);
  if (!u) return;
  // Each axis is scaled by the ratio of the wanted size to the selection's current union size.
  // Example: a union 20 wide and a width of 40 give fx = 2. A zero or missing size keeps that axis
  // at 1.
  const double fx = (width > 0 && u->width() > 0) ? width / u->width() : 1.0;
  const double fy = (height > 0 && u->height() > 0) ? height / u->height() : 1.0;
  const Point origin{u->left, u->top};
  // Same size and same top-left means nothing would change.
  if (fx == 1 && fy == 1 && topLeft == origin) return;
  const auto wanted = idSet(ids);
  std::vector<ElementPtr> elements = state().elements();
  for (ElementPtr& e : elements) {
    if (!wanted.count(e->id())) continue;
    const Point rel = e->position() - origin;
    // Positions are scaled relative to the union's top-left. Example: an element 5 mm right of the
    // origin with fx = 2 lands 10 mm right of topLeft.
    e = scaledElement(e, {rel.x * fx + topLeft.x, rel.y * fy + topLeft.y}, fx, fy);
  }
  commitUnlessInteracting(state().copyWith({.elements = std::move(elements)}));
}

void DocumentCubit::removeSelected() {
  const DesignDocument& doc = state();
  if (doc.selectedIds().empty()) return;
  checkpoint();
  const auto selected = idSet(doc.selectedIds());
  std::vector<ElementPtr> kept;
  std::unordered_set<int> touched;
  for (const ElementPtr& e : doc.elements()) {
    if (selected.count(e->id())) {
      touched.insert(e->groupIndex());
    } else {
      kept.push_back(e);
    }
  }
  std::unordered_set<int> stillUsed;
  for (const ElementPtr& e : kept) stillUsed.insert(e->groupIndex());
  std::vector<DesignGroup> groups;
  for (const DesignGroup& g : doc.groups()) {
    // Only groups that lost an element and are now empty are dropped. A group that was empty
    // before stays, as do groups that still hold kept elements.
    if (touched.count(g.index) && !stillUsed.count(g.index)) continue;
    groups.push_back(g);
  }
  emit(doc.copyWith(
      {.groups = std::move(groups), .elements = std::move(kept), .selectedIds = std::vector<QString>{}}));
}

void DocumentCubit::duplicateSelected() {
  const DesignDocument& doc = state();
  if (doc.selectedIds().empty()) return;
  checkpoint();
  const std::optional<Rect> b = doc.selectionBounds();
  // Copies go one selection width plus the gap to the right. Example: a selection 30 mm wide
  // shifts them by 40 mm. An empty selection box shifts by the gap alone.
  const Point offset{(b && !b->isZero()) ? b->width() + kDuplicateGap : kDuplicateGap, 0};
  std::vector<ElementPtr> elements = doc.elements();
  std::vector<QString> ids;
  for (const ElementPtr& e : doc.selectedAll()) {
    QString id = deps_.newId();
    elements.push_back(e->copyWith({.id = id, .position = e->position() + offset}));
    ids.push_back(std::move(id));
  }
  emit(doc.copyWith({.elements = std::move(elements), .selectedIds = std::move(ids)}));
}

std::vector<ElementPtr> DocumentCubit::fittedToGroups(std::vector<ElementPtr> copies,
                                                      std::vector<DesignGroup>& groups) const {
  // A copy whose group was deleted (or no longer fits it) would be neither drawn nor engraved:
  // it goes where a new element of its kind would go.
  const auto nextIndex = [&groups] {
    // The index is recomputed on each call from the groups as they are now, including ones added
    // earlier in this loop. Example: indices 0 and 3 give 4.
    int next = 0;
    for (const DesignGroup& g : groups) next = std::max(next, g.index + 1);
    return next;
  };
  for (ElementPtr& e : copies) {
    const auto own = std::find_if(groups.begin(), groups.end(),
                                  [&e](const DesignGroup& g) { return g.index == e->groupIndex(); });
    if (own != groups.end() && fitsGroup(*e, *own)) continue;
    std::optional<int> target;
    // Only non-image copies can join an existing vector group. Each image that does not fit gets a
    // new image group of its own.
    if (e->kind() != ElementKind::image) {
      for (auto it = groups.rbegin(); it != groups.rend() && !target; ++it) {
        if (it->type == GroupType::vector) target = it->index;
      }
    }
    if (!target) {
      target = nextIndex();
      groups.push_back(DesignGroup::newGroup(
          *target, e->kind() == ElementKind::image ? GroupType::image : GroupType::vector));
    }
    e = e->copyWith({.groupIndex = *target});
  }
  return copies;
}

void DocumentCubit::pasteElements(const std::vector<ElementPtr>& pasted, Point offset) {
  std::vector<ElementPtr> copies;
  for (const ElementPtr& e : pasted) {
    // Every pasted copy gets a fresh id, so pasting the same clipboard twice never duplicates ids.
    if (e) copies.push_back(e->copyWith({.id = deps_.newId(), .position = e->position() + offset}));
  }
  // If every pasted pointer was null, the method returns before a checkpoint, so no empty undo
  // step is added.
  if (copies.empty()) return;
  checkpoint();
  const DesignDocument& doc = state();
  std::vector<DesignGroup> groups = doc.groups();
  copies = fittedToGroups(std::move(copies), groups);
  std::vector<ElementPtr> elements = doc.elements();
  std::vector<QString> ids;
  for (const ElementPtr& e : copies) {
    ids.push_back(e->id());
    elements.push_back(e);
  }
  emit(doc.copyWith(
      {.groups = std::move(groups), .elements = std::move(elements), .selectedIds = std::move(ids)}));
}

// ---- groups

int DocumentCubit::createGroup(GroupType type) {
  // Adding a group is an undo step, even though the group is still empty.
  checkpoint();
  const DesignGroup group = DesignGroup::newGroup(state().nextGroupIndex(), type);
  std::vector<DesignGroup> groups = state().groups();
  groups.push_back(group);
  emit(state().copyWith({.groups = std::move(groups)}));
  return group.index;
}

void DocumentCubit::updateGroup(const DesignGroup& group) {
  std::vector<DesignGroup> groups = state().groups();
  bool changed = false;
  for (DesignGroup& g : groups) {
    // Groups are matched by index; a group equal to the one given counts as unchanged.
    if (g.index != group.index || g == group) continue;
    g = group;
    changed = true;
  }
  if (changed) commitUnlessInteracting(state().copyWith({.groups = std::move(groups)}));
}

void DocumentCubit::removeGroup(int index) {
  // The group's elements are deleted with it, and selection ids of the deleted elements are pruned
  // so the selection names only existing elements.
  checkpoint();
  const DesignDocument& doc = state();
  std::vector<DesignGroup> groups;
  for (const DesignGroup& g : doc.groups()) {
    if (g.index != index) groups.push_back(g);
  }
  std::vector<ElementPtr> elements;
  std::unordered_set<QString> remaining;
  for (const ElementPtr& e : doc.elements()) {
    if (e->groupIndex() == index) continue;
    elements.push_back(e);
    remaining.insert(e->id());
  }
  std::vector<QString> selected;
  for (const QString& id : doc.selectedIds()) {
    if (remaining.count(id)) selected.push_back(id);
  }
  emit(doc.copyWith(
      {.groups = std::move(groups), .elements = std::move(elements), .selectedIds = std::move(selected)}));
}

void DocumentCubit::reorderGroups(int from, int to) {
  std::vector<DesignGroup> groups = state().groups();
  if (from < 0 || from >= static_cast<int>(groups.size())) return;
  checkpoint();
  DesignGroup moved = groups[static_cast<std::size_t>(from)];
  groups.erase(groups.begin() + from);
  // The clamp uses the size after the erase, so any too-large to moves the group to the end.
  // Example: with 4 groups, from 0 and to 9 gives to = 3, the last slot.
  to = std::clamp(to, 0, static_cast<int>(groups.size()));
  groups.insert(groups.begin() + to, std::move(moved));
  emit(state().copyWith({.groups = std::move(groups)}));
}

bool DocumentCubit::moveElementsToGroup(const std::vector<QString>& ids, int groupIndex) {
  const DesignDocument& doc = state();
  const DesignGroup* target = doc.groupByIndex(groupIndex);
  // An unknown target group or an empty list changes nothing and returns false.
  if (ids.empty() || !target) return false;
  const auto wanted = idSet(ids);
  std::vector<int> sources;
  for (const ElementPtr& e : doc.elements()) {
    if (!wanted.count(e->id())) continue;
    // A single element that does not fit the target refuses the whole move before any change is
    // made.
    if (!fitsGroup(*e, *target)) return false;
    if (e->groupIndex() != groupIndex &&
        std::find(sources.begin(), sources.end(), e->groupIndex()) == sources.end()) {
      sources.push_back(e->groupIndex());
    }
  }
  // Every wanted element is already in the target, or none of the ids exist: this counts as
  // success without an undo step.
  if (sources.empty()) return true;
  checkpoint();
  std::vector<ElementPtr> elements = doc.elements();
  for (ElementPtr& e : elements) {
    if (wanted.count(e->id()) && e->groupIndex() != groupIndex) e = e->copyWith({.groupIndex = groupIndex});
  }
  emit(doc.copyWith({.elements = std::move(elements)}));

  // The groups are dropped only when every source group became empty; if any source still has an
  // element, none are removed. The second emit follows the same checkpoint, so one undo restores
  // the state before both.
  const DesignDocument& moved = state();
  const bool allEmpty =
      std::none_of(moved.elements().begin(), moved.elements().end(), [&sources](const ElementPtr& e) {
        return std::find(sources.begin(), sources.end(), e->groupIndex()) != sources.end();
      });
  if (allEmpty) {
    std::vector<DesignGroup> groups;
    for (const DesignGroup& g : moved.groups()) {
      if (std::find(sources.begin(), sources.end(), g.index) == sources.end()) groups.push_back(g);
    }
    emit(moved.copyWith({.groups = std::move(groups)}));
  }
  return true;
}

void DocumentCubit::clearAll() {
  // Clearing is undoable, unlike replaceDocument.
  checkpoint();
  emit(DesignDocument{});
}

void DocumentCubit::replaceDocument(DesignDocument next) {
  // The history is cleared before the emit, so the previous project can be reached neither by undo
  // nor by redo.
  undo_.clear();
  redo_.clear();
  interacting_ = false;
  emit(std::move(next));
  historyRevision_.increment();
  importRevision_.increment();
}

// ---- queries

ElementPtr DocumentCubit::hitTest(Point point, double toleranceMm) const {
  // Each query reads the current document; the placement queries also pass the holder's work area.
  return DocumentGeometry::hitTest(state(), point, toleranceMm);
}

std::vector<QString> DocumentCubit::idsCrossingRect(const Rect& rect) const {
  return DocumentGeometry::idsCrossingRect(state(), rect);
}

std::vector<QString> DocumentCubit::idsContainedInRect(const Rect& rect) const {
  return DocumentGeometry::idsContainedInRect(state(), rect);
}

std::optional<Rect> DocumentCubit::boundsOf(const std::vector<QString>& ids) const {
  return DocumentGeometry::boundsOf(state(), ids);
}

Point DocumentCubit::clampDeltaToWorkArea(const std::vector<QString>& ids, Point delta) const {
  return DocumentGeometry::clampDeltaToWorkArea(state(), ids, delta, workArea_);
}

Point DocumentCubit::nextFreePosition(double w, double h) const {
  return DocumentGeometry::nextFreePosition(state(), workArea_, w, h);
}

// ---- text re-bake

double DocumentCubit::wantedTolerance(const TextElement& text) {
  const double s = std::max(std::abs(text.scaleX()), std::abs(text.scaleY()));
  if (!std::isfinite(s) || s <= 0) return CurveTolerance::mm();
  // Scale 2 halves the tolerance, so the outlines stay within the base tolerance after being
  // enlarged. A degenerate scale uses the base tolerance.
  return CurveTolerance::mm() / s;
}

bool DocumentCubit::needsRebake(const TextElement& text) {
  const double tol = text.toleranceMm();
  if (!std::isfinite(tol) || tol <= 0) return true;
  const double ratio = wantedTolerance(text) / tol;
  // Example: scale 2 wants T/2. A text baked at T gives a ratio of 0.5, below 1/1.2 (about 0.83),
  // so it is re-baked. At scale 1.1 the ratio is about 0.91, so it is kept.
  return ratio < 1 / kRebakeRatio || ratio > kRebakeRatio;
}

void DocumentCubit::scheduleTextRebake() {
  if (closed_) return;
  const auto& elements = state().elements();
  const bool any = std::any_of(elements.begin(), elements.end(), [](const ElementPtr& e) {
    const TextElement* t = e->as<TextElement>();
    return t && needsRebake(*t);
  });
  if (!any) return;
  // Restarting the timer means a burst of edits leads to one re-bake, 250 ms after the last one.
  deps_.rebakeTimer->stop();
  deps_.rebakeTimer->start(kRebakeDelay, [this] { rebakeTextNow(); });
}

void DocumentCubit::rebakeTextNow() {
  deps_.rebakeTimer->stop();
  if (closed_) return;
  std::vector<ElementPtr> elements = state().elements();
  bool changed = false;
  for (ElementPtr& e : elements) {
    const TextElement* t = e->as<TextElement>();
    if (!t || !needsRebake(*t)) continue;
    // A null result from rebaked keeps the current element, and a later check will try it again.
    if (auto next = t->rebaked(wantedTolerance(*t), fonts())) {
      e = std::move(next);
      changed = true;
    }
  }
  // Emitted without a checkpoint: a re-bake only refines outlines and is not an undo step.
  if (changed) emit(state().copyWith({.elements = std::move(elements)}));
}

ElementPtr scaledElement(const ElementPtr& element, Point position, double sx, double sy) {
  // Images are resized through their output size and keep their scale; every other kind multiplies
  // its scale. Example: scaleX 1.5 resized by sx = 2 becomes 3.
  if (const ImageElement* image = element->as<ImageElement>()) {
    ImageElementChanges changes;
    changes.common.position = position;
    changes.outputWidth = image->outputWidth() * sx;
    changes.outputHeight = image->outputHeight() * sy;
    return image->copyWith(changes);
  }
  return element->copyWith(
      {.position = position, .scaleX = element->scaleX() * sx, .scaleY = element->scaleY() * sy});
}

}  // namespace orbel
