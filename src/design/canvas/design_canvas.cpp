/*
 * Turns every source of change into one of two paths. Document edits, import revisions, resizes
 * and work-area changes all run rebuild, which recomputes the content bounds and decides whether
 * to fit. Pan and zoom run setPan or afterViewChange, which repaint and emit viewChanged. Pointer
 * input is a small state machine on mode_: pointerDown chooses the mode, mouseMoveEvent acts on
 * it, and mouseReleaseEvent finishes it and returns to none. Move and resize drags open an
 * interaction on the cubit at press and close it at release. Each paint builds a fresh
 * DesignPainter frame, while the polyline cache, previews and layer persist between frames.
 */
#include "design/canvas/design_canvas.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "design/canvas/burn_trace.h"
#include "design/canvas/design_painter.h"
#include "design/canvas/draw_snap.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Inclusive test with the rectangle grown by pad world units on every side.
bool within(const Rect& r, Point p, double pad) {
  return r.left - pad <= p.x && p.x <= r.right + pad && r.top - pad <= p.y && p.y <= r.bottom + pad;
}

// Indices come from DesignPainter::hitHandle. Handles i and i + 4 share a cursor, and −1 (no
// handle) or any other value gives the arrow.
Qt::CursorShape handleCursor(int handle) {
  switch (handle) {
    case 0:
    case 4:
      return Qt::SizeBDiagCursor;  // top is the lower edge on screen: up-right/down-left
    case 2:
    case 6:
      return Qt::SizeFDiagCursor;
    case 1:
    case 5:
      return Qt::SizeVerCursor;
    case 3:
    case 7:
      return Qt::SizeHorCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

// The preview cache is given a callback that repaints the widget.
DesignCanvas::DesignCanvas(DocumentCubit& doc, Hooks hooks, QWidget* parent)
    : QWidget(parent), cubit_(doc), hooks_(std::move(hooks)), previews_([this] { update(); }) {
  setObjectName(QStringLiteral("designCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents, false);
  // A window colour with lightness below 128 of 255 counts as dark. event applies the same rule
  // when the palette changes.
  dark_ = palette().color(QPalette::Window).lightness() < 128;
  docListener_ = cubit_.listen([this](const DesignDocument&) { rebuild(); });
  importListener_ = cubit_.importRevision().listen([this](const int&) { rebuild(); });
  // laidOut_ is still false here, so this only sets the content and viewport and does not fit.
  rebuild();
}

DesignCanvas::~DesignCanvas() = default;

void DesignCanvas::setWorkArea(QSizeF size) {
  if (size == workArea_) return;
  workArea_ = size;
  rebuild();
}

void DesignCanvas::setDarkTheme(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  update();
}

qint64 DesignCanvas::now() const {
  // A clock hook lets the select-all timing be driven without real time.
  return hooks_.nowMs ? hooks_.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void DesignCanvas::note(const QString& text) const {
  if (hooks_.showNote) hooks_.showNote(text);
}

void DesignCanvas::rebuild() {
  cubit_.setWorkArea(workArea_);
  // The work area, with origin at (0, 0), joined with every element's bounds, so pan limits and
  // content fits include elements lying outside it.
  Rect content{0, 0, workArea_.width(), workArea_.height()};
  if (const auto u = unionBounds(doc().elements())) content = content.united(*u);
  view_.content = content;
  view_.viewport = size();
  // The first fit waits for the first layout: until then the size is only a default.
  if (laidOut_ && view_.viewport.width() > 0 && view_.viewport.height() > 0) {
    // Built from whole millimetres, so 150.4 × 150 and 150 × 150 both give "150x150" and do not
    // refit.
    const QString key = QStringLiteral("%1x%2")
                            .arg(static_cast<int>(workArea_.width()))
                            .arg(static_cast<int>(workArea_.height()));
    // Refits only on the first layout or a changed work area; otherwise document edits keep the
    // user's pan and zoom.
    if (!fitted_ || key != workAreaKey_) {
      view_.fitWorkArea(workArea_.width(), workArea_.height());
      fitted_ = true;
      workAreaKey_ = key;
    }
    const int importRevision = cubit_.importRevision().value();
    // An import refits only when its content does not already fit on screen.
    if (importRevision != seenImportRevision_) {
      seenImportRevision_ = importRevision;
      if (content.width() > 0 && content.height() > 0 && !view_.contentFullyVisible()) view_.fitContent();
    }
  }
  afterViewChange();
}

void DesignCanvas::afterViewChange() {
  // Previews are refreshed at device pixels per millimetre, so zooming re-renders them at the new
  // resolution.
  previews_.refresh(doc(), view_.scale * devicePixelRatioF());
  update();
  Q_EMIT viewChanged();
}

void DesignCanvas::setPan(QPointF pan) {
  // Pan alone leaves the scale unchanged, so the previews are not refreshed here.
  view_.setPan(pan);
  update();
  Q_EMIT viewChanged();
}

void DesignCanvas::zoomAt(QPointF screen, double factor) {
  view_.zoomAt(screen, factor);
  afterViewChange();
}

ElementPtr DesignCanvas::hitAt(Point world) {
  // Synced before every hit test, so the index reflects the latest document.
  index_.sync(doc(), cache_);
  return index_.hitTest(doc(), world, toleranceMm());
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DesignPainter::Frame frame;
  frame.doc = doc();
  frame.pan = view_.pan;
  frame.scale = view_.scale;
  if (mode_ == DragMode::marquee) {
    frame.marquee = Rect::spanned(marqueeStart_, marqueeEnd_);
    // The drag direction chooses crossing or containment in finishMarquee, and the painter shows
    // which.
    frame.marqueeLeftToRight = marqueeStart_.x <= marqueeEnd_.x;
  }
  frame.previewRevision = previews_.revision();
  frame.workArea = workArea_;
  if (mode_ == DragMode::draw && doc().activeDrawTool()) {
    frame.drawTool = doc().activeDrawTool();
    frame.drawStart = drawStart_;
    // Uses the same snapping as finishDraw, so the preview matches the shape that will be added.
    frame.drawPoint = DrawSnap::effectivePoint(*frame.drawTool, drawStart_, drawCurrent_, shiftHeld_);
  }
  frame.colors = CanvasColors::of(dark_);
  frame.locale = AppLocalizations::of().localeName();
  frame.direction = layoutDirection();
  DesignPainter(std::move(frame), cache_, &previews_, &layer_).paint(p, size(), devicePixelRatioF());
  // Drawn after the design so the burn marks lie on top.
  if (burns_) BurnTrace::paint(p, view_, burns_->marks(), dark_);
}

void DesignCanvas::setBurnTrace(BurnTrace* trace) {
  // The old connection is dropped first so a previous trace no longer triggers repaints.
  if (burns_ == trace) return;
  disconnect(burnsChanged_);
  burns_ = trace;
  // Created once and single-shot at 100 ms, so a burst of changed signals costs at most one
  // repaint per interval.
  if (!burnRepaint_) {
    burnRepaint_ = new QTimer(this);
    burnRepaint_->setSingleShot(true);
    burnRepaint_->setInterval(100);
    connect(burnRepaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  }
  if (trace) {
    burnsChanged_ = connect(trace, &BurnTrace::changed, this, [this] {
      // Emptied: at once, so nothing stale stays on screen; growing: at the next repaint slot.
      if (burns_ && burns_->empty()) update();
      else if (!burnRepaint_->isActive()) burnRepaint_->start();
    });
  }
  update();
}

void DesignCanvas::resizeEvent(QResizeEvent* e) {
  // What was in the middle stays in the middle, so the work area fitted at the first layout
  // stays centred while the window settles or the user resizes it.
  if (laidOut_ && e->oldSize().isValid()) {
    // A width grown from 1000 to 1200 adds 100 to pan.x, moving the old centre to the new centre.
    const QSize grown = e->size() - e->oldSize();
    view_.pan += QPointF(grown.width() / 2.0, grown.height() / 2.0);
  }
  // Set after the adjustment, so the first resize only records the size.
  laidOut_ = true;
  rebuild();
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
  shiftHeld_ = e->modifiers() & Qt::ShiftModifier;
  pointerDown(e->position(), e->button(), e->modifiers(), false);
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  shiftHeld_ = e->modifiers() & Qt::ShiftModifier;
  // Only a left double-click counts as one. Other buttons take the normal press path.
  pointerDown(e->position(), e->button(), e->modifiers(), e->button() == Qt::LeftButton);
}

// The order is the priority. An active draw tool wins over every button. Next come the right
// button (a pan that may become a menu), then middle or space+left to pan, a left double-click on
// text or image to edit, a selection handle to resize, a press inside the selection to move, an
// element under the pointer, and finally the marquee.
void DesignCanvas::pointerDown(QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers mods,
                               bool doubleClick) {
  setFocus(Qt::MouseFocusReason);
  const Point world = view_.worldFromScreen(pos);
  pressPos_ = pos;
  // A pan drag is computed from these press values, so the view follows the pointer exactly
  // without accumulating steps.
  panAtPress_ = view_.pan;
  const bool shift = mods & Qt::ShiftModifier;
  if (doc().activeDrawTool()) {
    mode_ = DragMode::draw;
    drawStart_ = drawCurrent_ = world;
    update();
    return;
  }
  if (button == Qt::RightButton) {
    mode_ = DragMode::pan;
    rightButton_ = true;
    // moved_ decides on release whether this was a pan or a click for the context menu.
    moved_ = false;
    return;
  }
  if (button == Qt::MiddleButton || (button == Qt::LeftButton && spaceHeld_)) {
    mode_ = DragMode::pan;
    return;
  }
  if (button != Qt::LeftButton) return;
  if (doubleClick) {
    const ElementPtr hit = hitAt(world);
    if (hit && (hit->kind() == ElementKind::text || hit->kind() == ElementKind::image)) {
      if (hooks_.editElement) hooks_.editElement(hit);
      return;
    }
  }
  const std::optional<Rect> bounds = doc().selectionBounds();
  if (bounds) {
    // Handles are tested in screen space before any element, so a handle wins over an element
    // lying under it.
    const int handle = DesignPainter::hitHandle(*bounds, pos, view_.pan, view_.scale);
    if (handle >= 0) {
      cubit_.beginInteraction();
      mode_ = DragMode::resize;
      resize_.emplace(*bounds, handle, doc().selectedAll(), shift);
      return;
    }
    // A press anywhere inside the padded selection bounds moves the selection, even over empty
    // space. With shift held it falls through to toggling or a marquee.
    if (!shift && within(*bounds, world, toleranceMm())) {
      startMove(world);
      return;
    }
  }
  const ElementPtr hit = hitAt(world);
  if (!hit) {
    shiftAtPress_ = shift;
    // Kept so a shift marquee can add to the selection that was there at press.
    selectionAtPress_ = shift ? doc().selectedIds() : std::vector<QString>{};
    if (!shift) cubit_.clearSelection();
    mode_ = DragMode::marquee;
    marqueeStart_ = marqueeEnd_ = world;
    return;
  }
  if (shift) {
    cubit_.toggleSelect(hit->id());
    mode_ = DragMode::none;
    return;
  }
  // An unselected element replaces the selection. A selected one keeps the whole selection so all
  // of it moves.
  if (!doc().isSelected(hit->id())) cubit_.select(hit->id());
  startMove(world);
}

void DesignCanvas::startMove(Point world) {
  cubit_.beginInteraction();
  mode_ = DragMode::move;
  moveAnchor_ = world;
  movePositions_.clear();
  // Start positions by id. moveTo always offsets from these, so rounding never accumulates over a
  // drag.
  for (const ElementPtr& e : doc().selectedAll()) movePositions_.emplace(e->id(), e->position());
}

void DesignCanvas::moveTo(Point world) {
  const Point delta = world - moveAnchor_;
  std::vector<ElementPtr> moved;
  moved.reserve(movePositions_.size());
  for (const ElementPtr& e : doc().selectedAll()) {
    auto it = movePositions_.find(e->id());
    // Elements selected after the drag began have no start position and are left in place.
    if (it != movePositions_.end()) moved.push_back(e->copyWith({.position = it->second + delta}));
  }
  cubit_.updateElements(moved);
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  shiftHeld_ = e->modifiers() & Qt::ShiftModifier;
  if (e->buttons() == Qt::NoButton) {
    // A hover during a pan means its release went elsewhere: the pan is over.
    if (mode_ == DragMode::pan) endPan();
    updateCursor(pos);
    return;
  }
  const Point world = view_.worldFromScreen(pos);
  switch (mode_) {
    case DragMode::pan:
      // Once the pointer has gone more than 3 px from the press, it stays a pan even if it
      // returns.
      if (rightButton_ && QLineF(pos, pressPos_).length() > kDragSlopPx) moved_ = true;
      setPan(panAtPress_ + (pos - pressPos_));
      break;
    case DragMode::marquee:
      marqueeEnd_ = world;
      update();
      break;
    case DragMode::move:
      moveTo(world);
      break;
    case DragMode::resize:
      // resize_ was emplaced at the press that entered this mode.
      cubit_.updateElements(resize_->elementsFor(world));
      break;
    case DragMode::draw:
      drawCurrent_ = world;
      update();
      break;
    default:
      break;
  }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  shiftHeld_ = e->modifiers() & Qt::ShiftModifier;
  // Checked before the mode, so a right press always ends here.
  if (rightButton_) {
    const bool moved = moved_;
    rightButton_ = moved_ = false;
    mode_ = DragMode::none;
    if (!moved) showContextMenu(pressPos_);
    return;
  }
  switch (mode_) {
    case DragMode::move:
    case DragMode::resize:
      // Closes the interaction opened by startMove or at the resize press; resetting resize_ is
      // harmless after a move.
      cubit_.endInteraction();
      resize_.reset();
      break;
    case DragMode::draw:
      finishDraw();
      break;
    case DragMode::marquee:
      finishMarquee();
      break;
    default:
      break;
  }
  mode_ = DragMode::none;
  update();
}

void DesignCanvas::finishMarquee() {
  const Rect r = Rect::spanned(marqueeStart_, marqueeEnd_);
  // The slop is converted to world units: at scale 8, 3 px is 0.375 mm. A plain click leaves only
  // the clearing done at press.
  if (distance(marqueeStart_, marqueeEnd_) <= kDragSlopPx / view_.scale) return;
  index_.sync(doc(), cache_);
  const std::vector<QString> found =
      marqueeStart_.x > marqueeEnd_.x ? index_.idsCrossingRect(r) : index_.idsContainedInRect(r);
  std::vector<QString> ids;
  // With shift, earlier selections not found by the marquee come first, then everything found. The
  // result is the union with no duplicates.
  if (shiftAtPress_) {
    for (const QString& id : selectionAtPress_) {
      if (std::find(found.begin(), found.end(), id) == found.end()) ids.push_back(id);
    }
  }
  ids.insert(ids.end(), found.begin(), found.end());
  cubit_.selectMany(ids);
}

void DesignCanvas::finishDraw() {
  const std::optional<ShapeType> tool = doc().activeDrawTool();
  if (!tool) return;
  // The shift state at release decides the snapping.
  const Point end = DrawSnap::effectivePoint(*tool, drawStart_, drawCurrent_, shiftHeld_);
  cubit_.addDrawnShape(DrawSnap::drawnElement(*tool, drawStart_, end, newElementId()));
}

void DesignCanvas::endPan() {
  mode_ = DragMode::none;
  rightButton_ = moved_ = false;
}

void DesignCanvas::leaveEvent(QEvent*) {
  // Only a pan is ended by leaving; other drags go on while the pointer is outside.
  if (mode_ == DragMode::pan) endPan();
}

void DesignCanvas::focusOutEvent(QFocusEvent*) {
  // The space release may go to another widget, so the flag is cleared to stop left presses from
  // panning.
  spaceHeld_ = false;
}

void DesignCanvas::updateCursor(QPointF pos) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (doc().activeDrawTool()) {
    shape = Qt::CrossCursor;
  } else if (const auto b = doc().selectionBounds()) {
    shape = handleCursor(DesignPainter::hitHandle(*b, pos, view_.pan, view_.scale));
  }
  // The cursor is set only when its shape actually changes.
  if (shape == cursor_) return;
  cursor_ = shape;
  setCursor(shape);
}

void DesignCanvas::wheelEvent(QWheelEvent* e) {
  // Trackpads scroll with pixel deltas inside a scroll phase: that pans; a wheel zooms.
  if (!e->pixelDelta().isNull() && e->phase() != Qt::NoScrollPhase) {
    setPan(view_.pan + QPointF(e->pixelDelta()));
  } else {
    // Only the sign matters. A positive vertical delta zooms in by 1.15, and any other value zooms
    // out by 1/1.15, whatever its size.
    zoomAt(e->position(), e->angleDelta().y() > 0 ? CanvasView::kWheelStep : 1 / CanvasView::kWheelStep);
  }
  e->accept();
}

bool DesignCanvas::event(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) {
    setDarkTheme(palette().color(QPalette::Window).lightness() < 128);
  } else if (e->type() == QEvent::LanguageChange) {
    update();
  }
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture && g->value() != 0) {
      // The gesture value is added to 1: 0.1 zooms by 1.1.
      zoomAt(mapFromGlobal(g->globalPosition()), 1 + g->value());
    }
    // Every native gesture is consumed here, including those not handled.
    return true;
  }
  return QWidget::event(e);
}

void DesignCanvas::showContextMenu(QPointF pos) {
  const ElementPtr hit = hitAt(view_.worldFromScreen(pos));
  // A right click on empty space shows no menu.
  if (!hit) return;
  if (!doc().isSelected(hit->id())) cubit_.select(hit->id());
  // Any earlier menu is deleted later. WA_DeleteOnClose frees this one on close, and the QPointer
  // then reads null.
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("canvasContextMenu"));
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  const AppLocalizations& l = AppLocalizations::of();
  for (SelectionAction action : kSelectionActions) {
    // Only actions that apply to the current document are listed.
    if (!appliesTo(action, doc())) continue;
    QAction* item = menu_->addAction(labelOf(action, l));
    item->setObjectName(QStringLiteral("canvasMenuAction%1").arg(static_cast<int>(action)));
    connect(item, &QAction::triggered, this, [this, action] {
      if (hooks_.runAction) hooks_.runAction(action);
    });
  }
  // Opens 4 px right of and below the press point.
  menu_->popup(mapToGlobal(pos.toPoint() + QPoint(4, 4)));
}

void DesignCanvas::nudge(double dx, double dy) {
  const std::vector<QString>& ids = doc().selectedIds();
  if (ids.empty()) return;
  // Wrapped in begin/end like a drag, so the nudge is a single interaction on the cubit.
  cubit_.beginInteraction();
  cubit_.moveElements(ids, {dx, dy});
  cubit_.endInteraction();
}

void DesignCanvas::copy() {
  // Stores the current selection and resets the count, so the next paste is offset once.
  clipboard_ = doc().selectedAll();
  pasteCount_ = 0;
}

void DesignCanvas::paste() {
  if (clipboard_.empty()) return;
  const std::optional<Rect> u = unionBounds(clipboard_);
  const double w = u ? u->width() : 0;
  ++pasteCount_;
  // Each paste moves right by the clipboard width plus 10, times the paste count. A 40-wide
  // clipboard lands at +50, then +100, side by side.
  cubit_.pasteElements(clipboard_, {(w + 10) * pasteCount_, 0});
}

void DesignCanvas::selectAllStep() {
  const qint64 t = now();
  const AppLocalizations& l = AppLocalizations::of();
  // A second press within 3 s of one that picked a group selects every element. A third press goes
  // back to picking a group.
  if (lastSelectAllPickedGroup_ && lastSelectAllMs_ >= 0 && t - lastSelectAllMs_ < kSelectAllWindowMs) {
    std::vector<QString> ids;
    for (const ElementPtr& e : doc().elements()) ids.push_back(e->id());
    cubit_.selectMany(ids);
    lastSelectAllPickedGroup_ = false;
    lastSelectAllMs_ = t;
    note(l.canvasSelectAllDone());
    return;
  }
  std::optional<int> group;
  if (const ElementPtr primary = doc().selected()) {
    // The group of the primary selected element, otherwise the document's first group.
    group = primary->groupIndex();
  } else if (!doc().groups().empty()) {
    group = doc().groups().front().index;
  }
  // With no selection and no groups nothing happens, and the timing state is left as it was.
  if (!group) return;
  std::vector<QString> ids;
  for (const ElementPtr& e : doc().elementsOfGroup(*group)) ids.push_back(e->id());
  cubit_.selectMany(ids);
  lastSelectAllPickedGroup_ = true;
  lastSelectAllMs_ = t;
  note(l.canvasSelectGroupDone());
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const int key = e->key();
  if (key == Qt::Key_Space) {
    // Space only sets the flag; the pan starts on the next left press.
    spaceHeld_ = true;
  } else if (key == Qt::Key_Shift) {
    shiftHeld_ = true;
    if (mode_ == DragMode::draw) update();
  } else if (ctrl && key == Qt::Key_Z) {
    // Tested before the platform Undo match, so Ctrl+Shift+Z redoes.
    shift ? cubit_.redo() : cubit_.undo();
  } else if (e->matches(QKeySequence::Undo)) {
    cubit_.undo();
  } else if ((ctrl && key == Qt::Key_Y) || e->matches(QKeySequence::Redo)) {
    cubit_.redo();
  } else if (ctrl && key == Qt::Key_D) {
    cubit_.duplicateSelected();
  } else if (e->matches(QKeySequence::Copy)) {
    copy();
  } else if (e->matches(QKeySequence::Paste)) {
    paste();
  } else if (e->matches(QKeySequence::SelectAll)) {
    selectAllStep();
  } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
    cubit_.removeSelected();
  } else if (key == Qt::Key_Escape) {
    cubit_.setDrawTool(std::nullopt);
    cubit_.clearSelection();
  } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
    const double step = shift ? kNudgeShift : kNudge;
    const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    // World y points up, so Up moves by +step.
    const double dy = key == Qt::Key_Up ? step : key == Qt::Key_Down ? -step : 0;
    nudge(dx, dy);
  } else {
    // Keys not handled here go to the base class.
    QWidget::keyPressEvent(e);
    return;
  }
  e->accept();
}

void DesignCanvas::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeated releases are ignored, so holding space keeps the flag set.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    spaceHeld_ = false;
  } else if (e->key() == Qt::Key_Shift) {
    shiftHeld_ = false;
    if (mode_ == DragMode::draw) update();
  }
  QWidget::keyReleaseEvent(e);
}

}  // namespace orbel
