#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/state/cubit.h"

class QAction;
class QMenu;
class QWidget;

namespace orbel {

class ProjectCubit;

// The File menu (New, Open, Save, Save as, recent projects), the window title with the project's
// name and its unsaved-changes mark, and the questions around them: before New, Open or closing
// discards unsaved changes, and at start-up when a recovery copy is waiting.
class ProjectController : public QObject {
  Q_OBJECT
 public:
  enum class UnsavedAnswer { save, discard, cancel };

  struct Context {
    ProjectCubit& project;
    // Parent of the dialogs.
    QWidget* window = nullptr;
    std::function<void(const QString& prefix)> setTitlePrefix;
    std::function<void(const QString&)> note;
    // The questions; dialogs unless replaced.
    std::function<QCoro::Task<UnsavedAnswer>(QString name)> askUnsaved;
    std::function<QCoro::Task<bool>()> askRestore;
    // Closes the window once the unsaved changes are settled.
    std::function<void()> closeWindow;
  };

  explicit ProjectController(Context context, QObject* parent = nullptr);
  ~ProjectController() override;

  // The File menu; made on first use, owned by the caller's widget once added.
  QMenu* menu(QWidget* parent);

  QCoro::Task<void> newProject();
  QCoro::Task<void> openWithDialog();
  // Opens a project file after settling unsaved changes; false when it did not open.
  QCoro::Task<bool> openPath(QString path);
  QCoro::Task<bool> save();
  QCoro::Task<bool> saveAs();
  // Offers the recovery copy left by a run that did not end cleanly.
  QCoro::Task<void> offerRecovery();

  // The window's close guard: true when it may close now. With unsaved changes it asks first
  // (without blocking) and closes the window itself once they are settled.
  bool mayClose();

  // What the title shows before the program's name.
  QString titlePrefix() const;

 private:
  QCoro::Task<bool> settleUnsaved();
  QCoro::Task<void> closeAfterSettling();
  void refreshTitle();
  void refreshRecent();
  void retranslate();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Context context_;
  QPointer<QMenu> menu_;
  QPointer<QMenu> recentMenu_;
  QAction* new_ = nullptr;
  QAction* open_ = nullptr;
  QAction* save_ = nullptr;
  QAction* saveAs_ = nullptr;
  bool closeApproved_ = false;
  bool closing_ = false;
  ListenerHandle listener_;
};

}  // namespace orbel
