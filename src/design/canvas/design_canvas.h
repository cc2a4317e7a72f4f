#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/state/cubit.h"
#include "design/canvas/canvas_hit_index.h"
#include "design/canvas/canvas_layer.h"
#include "design/canvas/canvas_view.h"
#include "design/canvas/image_preview_cache.h"
#include "design/canvas/selection_action.h"
#include "design/canvas/selection_resize.h"
#include "design/canvas/world_polyline_cache.h"
#include "design/model/document_cubit.h"

class QMenu;
class QTimer;

namespace orbel {

class BurnTrace;

// The interactive view of the work area: keeps pan and zoom, turns mouse, wheel, trackpad and
// keyboard input into operations of the document holder and paints through DesignPainter. It
// holds no design state of its own beyond the clipboard.
class DesignCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kHitTolerancePx = 4;
  static constexpr double kDragSlopPx = 3;
  static constexpr double kNudge = 1;
  static constexpr double kNudgeShift = 10;
  static constexpr qint64 kSelectAllWindowMs = 3000;

  enum class DragMode { none, pan, marquee, move, resize, draw, scale };

  // What the canvas asks of its page; absent ones do nothing (a real clock by default).
  struct Hooks {
    std::function<void(const ElementPtr&)> editElement;
    std::function<void(SelectionAction)> runAction;
    std::function<void(const QString&)> showNote;
    std::function<qint64()> nowMs;
  };

  explicit DesignCanvas(DocumentCubit& doc, Hooks hooks = {}, QWidget* parent = nullptr);
  ~DesignCanvas() override;

  // The work area of the connected device (150 × 150 mm without one).
  void setWorkArea(QSizeF size);
  QSizeF workArea() const { return workArea_; }
  void setDarkTheme(bool dark);

  const CanvasView& view() const { return view_; }
  DragMode dragMode() const { return mode_; }
  QPoint screenPoint(Point world) const { return view_.screenFromWorld(world).toPoint(); }
  ImagePreviewCache& previews() { return previews_; }
  CanvasLayer& layer() { return layer_; }
  // Draws what the simulated engraver burnt over the design; none to stop.
  void setBurnTrace(BurnTrace* trace);

 Q_SIGNALS:
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const DesignDocument& doc() const { return cubit_.document(); }
  void rebuild();
  void setPan(QPointF pan);
  void zoomAt(QPointF screen, double factor);
  void afterViewChange();
  double toleranceMm() const { return kHitTolerancePx / view_.scale; }
  ElementPtr hitAt(Point world);

  void pointerDown(QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers mods, bool doubleClick);
  void startMove(Point world);
  void moveTo(Point world);
  void finishMarquee();
  void finishDraw();
  void endPan();
  void updateCursor(QPointF pos);
  void showContextMenu(QPointF pos);

  void nudge(double dx, double dy);
  void copy();
  void paste();
  void selectAllStep();
  qint64 now() const;
  void note(const QString& text) const;

  DocumentCubit& cubit_;
  Hooks hooks_;
  CanvasView view_;
  QSizeF workArea_{150, 150};
  bool fitted_ = false;
  bool laidOut_ = false;
  QString workAreaKey_;
  int seenImportRevision_ = 0;
  bool dark_ = false;

  WorldPolylineCache cache_;
  CanvasHitIndex index_;
  ImagePreviewCache previews_;
  CanvasLayer layer_;
  QPointer<BurnTrace> burns_;
  QMetaObject::Connection burnsChanged_;
  // Burns arrive on every tick of the simulator; the canvas repaints for them a few times a second.
  QTimer* burnRepaint_ = nullptr;

  DragMode mode_ = DragMode::none;
  QPointF pressPos_;
  QPointF panAtPress_;
  bool rightButton_ = false;
  bool moved_ = false;
  bool spaceHeld_ = false;
  bool shiftHeld_ = false;  // from the latest input event: the line tool's snapping follows it
  bool shiftAtPress_ = false;
  Point moveAnchor_;
  std::unordered_map<QString, Point> movePositions_;
  std::optional<SelectionResize> resize_;
  Point marqueeStart_;
  Point marqueeEnd_;
  std::vector<QString> selectionAtPress_;
  Point drawStart_;
  Point drawCurrent_;
  qint64 lastSelectAllMs_ = -1;
  bool lastSelectAllPickedGroup_ = false;

  std::vector<ElementPtr> clipboard_;
  int pasteCount_ = 0;
  QPointer<QMenu> menu_;
  Qt::CursorShape cursor_ = Qt::ArrowCursor;
  ListenerHandle docListener_;
  ListenerHandle importListener_;
};

}  // namespace orbel
