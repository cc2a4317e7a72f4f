#pragma once

#include <QSizeF>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/one_shot_timer.h"
#include "core/state/cubit.h"
#include "design/dxf/dxf_entity.h"
#include "design/model/design_document.h"
#include "design/model/image_element.h"
#include "design/model/revision.h"
#include "design/model/text_element.h"

namespace orbel {

class FontService;

// The design's state holder: keeps the current document, replaces it whole on every edit and
// keeps fifty steps of undo. Undo snapshots share the elements they have in common, so a step
// costs one pointer per element. Runs on the user-interface thread.
class DocumentCubit : public Cubit<DesignDocument> {
 public:
  static constexpr std::size_t kUndoLimit = 50;
  static constexpr std::chrono::milliseconds kRebakeDelay{250};
  static constexpr double kDuplicateGap = 10;

  // What the holder uses from outside; absent ones take the real thing.
  struct Dependencies {
    std::unique_ptr<OneShotTimer> rebakeTimer;
    FontService* fonts = nullptr;
    std::function<QString()> newId;
  };

  DocumentCubit();
  explicit DocumentCubit(Dependencies deps);
  ~DocumentCubit() override;

  const DesignDocument& document() const { return state(); }

  QSizeF workArea() const { return workArea_; }
  // Set by the canvas from the connected device (150 × 150 without one).
  void setWorkArea(QSizeF size) { workArea_ = size; }

  // Incremented on every checkpoint, undo and redo.
  Revision& historyRevision() { return historyRevision_; }
  // Incremented when content has come in from outside: an image or a drawing imported, or a
  // whole design put in place. The canvas brings such content into view.
  Revision& importRevision() { return importRevision_; }

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  void undo();
  void redo();
  // One continuous drag or typed change: its edits make one undo step.
  void beginInteraction();
  void endInteraction();
  bool isInteracting() const { return interacting_; }

  void select(const QString& id);
  void selectMany(const std::vector<QString>& ids);
  void toggleSelect(const QString& id);
  void clearSelection();
  void setDrawTool(std::optional<ShapeType> tool);

  void addTextElement(const std::shared_ptr<const TextElement>& text, bool fill);
  void replaceTextElement(const QString& id, const std::shared_ptr<const TextElement>& text, bool fill);
  void addImageElement(const std::shared_ptr<const ImageElement>& image);
  void addDxfEntities(const std::vector<DxfEntity>& entities, double scale);
  void addDrawnShape(const ElementPtr& element);
  void updateElement(const ElementPtr& element);
  void updateElements(const std::vector<ElementPtr>& elements);
  void moveElements(const std::vector<QString>& ids, Point delta);
  void placeElements(const std::vector<QString>& ids, Point topLeft, double width, double height);
  void removeSelected();
  void duplicateSelected();
  void pasteElements(const std::vector<ElementPtr>& elements, Point offset);

  int createGroup(GroupType type);
  void updateGroup(const DesignGroup& group);
  void removeGroup(int index);
  void reorderGroups(int from, int to);
  bool moveElementsToGroup(const std::vector<QString>& ids, int groupIndex);
  void clearAll();
  // Puts a whole design in place (a new, opened or recovered project) with a fresh history:
  // undo does not lead back into the previous project.
  void replaceDocument(DesignDocument next);

  ElementPtr hitTest(Point point, double toleranceMm) const;
  std::vector<QString> idsCrossingRect(const Rect& rect) const;
  std::vector<QString> idsContainedInRect(const Rect& rect) const;
  std::optional<Rect> boundsOf(const std::vector<QString>& ids) const;
  Point clampDeltaToWorkArea(const std::vector<QString>& ids, Point delta) const;
  Point nextFreePosition(double w, double h) const;

  // Re-converts, 250 ms from now, texts enlarged or shrunk since they were baked.
  void scheduleTextRebake();
  void rebakeTextNow();
  // Whether a text's outlines are too coarse or too fine for its current scale.
  static bool needsRebake(const TextElement& text);
  // The tolerance a text should be baked with at its current scale.
  static double wantedTolerance(const TextElement& text);

  // Stops the re-bake timer; later re-bakes do nothing.
  void close();

 private:
  void checkpoint();
  void checkpointUnlessInteracting();
  // Publishes a changed document after a checkpoint (taken unless interacting); nothing when
  // the document would not change.
  void commitUnlessInteracting(DesignDocument next);
  std::vector<ElementPtr> fittedToGroups(std::vector<ElementPtr> copies,
                                         std::vector<DesignGroup>& groups) const;
  FontService& fonts() const;

  Dependencies deps_;
  QSizeF workArea_{150, 150};
  std::deque<DesignDocument> undo_;
  std::vector<DesignDocument> redo_;
  bool interacting_ = false;
  bool closed_ = false;
  Revision historyRevision_;
  Revision importRevision_;
};

// A copy of the element at a new position, resized by (sx, sy): images through their output
// size, other kinds through their scale. The canvas uses it while resizing.
ElementPtr scaledElement(const ElementPtr& element, Point position, double sx, double sy);

}  // namespace orbel
