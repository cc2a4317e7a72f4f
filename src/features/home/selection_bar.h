#pragma once

#include <QFrame>
#include <functional>
#include <vector>

#include "core/state/cubit.h"
#include "design/canvas/selection_action.h"
#include "design/model/design_document.h"

class QLabel;
class QToolButton;

namespace orbel {

class DocumentCubit;
class GeomRows;

// Along the bottom edge while something is selected: what is selected, the actions that apply
// to it and its typed geometry.
class SelectionBar : public QFrame {
  Q_OBJECT

 public:
  SelectionBar(DocumentCubit& doc, std::function<void(SelectionAction)> run, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();

  DocumentCubit& doc_;
  std::function<void(SelectionAction)> run_;
  QLabel* kind_;
  QLabel* name_;
  std::vector<QToolButton*> actions_;
  GeomRows* geom_;
  DesignDocument shown_;
  ListenerHandle listener_;
};

}  // namespace orbel
