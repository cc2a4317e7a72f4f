#pragma once

#include <QWidget>
#include <array>

#include "design/geometry/rect.h"
#include "features/home/geometry_entry.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace orbel {

class DocumentCubit;

// The typed size (W, H with the aspect lock between them) and position (X, Y) of the selection,
// in millimetres. A field applies when submitted or when it loses focus: one undo step.
class GeomRows : public QWidget {
  Q_OBJECT

 public:
  explicit GeomRows(DocumentCubit& doc, QWidget* parent = nullptr);

  // Refills every field without focus from the bounds.
  void showBounds(const Rect& bounds);
  void retranslate();

 private:
  void apply(GeometryEntry::Field edited);

  DocumentCubit& doc_;
  Rect bounds_;
  std::array<QLineEdit*, 4> fields_{};
  QToolButton* lock_;
  QLabel* sizeLabel_;
  QLabel* positionLabel_;
};

}  // namespace orbel
