#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"
#include "design/model/polyline.h"

namespace orbel {

class DesignElement;
// Elements are immutable and shared: documents, undo snapshots and the G-code worker's copy
// hold the same instances, and an edit replaces only the elements it changes.
using ElementPtr = std::shared_ptr<const DesignElement>;

// The four kinds of placed element.
enum class ElementKind { text, shape, image, dxf };

// The fields every element kind has. position is where the local origin lands in the world (mm).
struct ElementCommon {
  QString id;
  int groupIndex = 0;
  Point position;
  double scaleX = 1;
  double scaleY = 1;

  bool operator==(const ElementCommon&) const = default;
};

// The arguments of DesignElement::copyWith: an absent field keeps its value.
struct ElementChanges {
  std::optional<QString> id;
  std::optional<int> groupIndex;
  std::optional<Point> position;
  std::optional<double> scaleX;
  std::optional<double> scaleY;
};

// Base of the element kinds. Local geometry is scaled by (scaleX, scaleY) about the local origin,
// then moved by position. Two elements are equal when they are of the same kind and all their
// fields are equal.
class DesignElement {
 public:
  virtual ~DesignElement() = default;
  DesignElement(const DesignElement&) = default;
  DesignElement& operator=(const DesignElement&) = delete;

  const ElementCommon& common() const { return common_; }
  const QString& id() const { return common_.id; }
  int groupIndex() const { return common_.groupIndex; }
  Point position() const { return common_.position; }
  double scaleX() const { return common_.scaleX; }
  double scaleY() const { return common_.scaleY; }

  virtual ElementKind kind() const = 0;
  // The same kind with the given common fields changed and everything else shared.
  virtual ElementPtr copyWith(const ElementChanges& changes) const = 0;
  // The outline's box in local coordinates; the zero rectangle for an empty outline.
  virtual Rect localBounds() const = 0;
  virtual std::vector<Polyline> localPolylines() const = 0;
  // Fixed internal name for log lines ("文字", "圆形", ...).
  virtual QString typeName() const = 0;

  // The world bounding rectangle; the zero rectangle when the outline is empty.
  Rect bounds() const;
  std::vector<Polyline> worldPolylines() const;
  // The larger absolute scale, 1 when that is not a positive finite number: how much flattened
  // curves will be enlarged.
  double flatteningScale() const;

  bool operator==(const DesignElement& other) const {
    return kind() == other.kind() && common_ == other.common_ && sameKindEquals(other);
  }

  // The element as its concrete kind, or null when it is another kind.
  template <typename T>
  const T* as() const {
    return kind() == T::kKind ? static_cast<const T*>(this) : nullptr;
  }

 protected:
  explicit DesignElement(ElementCommon common) : common_(std::move(common)) {}
  static ElementCommon applied(const ElementCommon& common, const ElementChanges& changes);
  // Compares the kind's own fields; other is of the same kind.
  virtual bool sameKindEquals(const DesignElement& other) const = 0;

 private:
  ElementCommon common_;
};

// Equality of shared elements: the same instance, or equal values.
inline bool sameElement(const ElementPtr& a, const ElementPtr& b) {
  return a == b || (a && b && *a == *b);
}

// A new random element id: a version 4 UUID in canonical lower-case text.
QString newElementId();

// The union of the non-empty world bounds of the elements; absent when there are none.
std::optional<Rect> unionBounds(const std::vector<ElementPtr>& elements);

}  // namespace orbel
