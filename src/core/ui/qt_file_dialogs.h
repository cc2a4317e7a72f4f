#pragma once

#include <QPointer>
#include <QWidget>

#include "core/paths/file_dialogs.h"

namespace orbel {

// Qt's own open and save dialogs, window-modal to the main window. Opened with open() and
// awaited, so no nested event loop runs inside a coroutine.
class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
  QCoro::Task<std::optional<QString>> openFile(QStringList extensions) override;
  QCoro::Task<std::optional<QString>> saveFile(QString title, QStringList extensions,
                                               QString proposedName) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace orbel
