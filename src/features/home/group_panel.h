#pragma once

#include <QWidget>
#include <functional>

#include "core/state/cubit.h"
#include "design/model/design_document.h"

class QLabel;
class QListWidget;

namespace orbel {

class DocumentCubit;

// The output groups in work order: drag a row to reorder, switch a group's output, delete it
// or open its settings. Rebuilds when the document's groups, elements or selection change.
class GroupPanel : public QWidget {
  Q_OBJECT

 public:
  // Opens the settings of the group with that index.
  using OpenSettings = std::function<void(int groupIndex)>;

  GroupPanel(DocumentCubit& doc, OpenSettings openSettings, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void scheduleRebuild();
  QWidget* rowFor(const DesignGroup& group);

  DocumentCubit& doc_;
  OpenSettings openSettings_;
  QLabel* hint_;
  QLabel* empty_;
  QListWidget* list_;
  DesignDocument shown_;
  bool rebuilding_ = false;
  bool rebuildPending_ = false;
  ListenerHandle listener_;
};

}  // namespace orbel
