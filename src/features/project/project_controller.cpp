/*
 * Runs the File menu, the window-title prefix and the save, discard and restore questions on top
 * of the project holder in `context_`. Menu actions start coroutines detached. Each action that
 * can replace the design first awaits settleUnsaved, which asks through `context_.askUnsaved` and
 * may go on to save; save falls back to saveAs when the project has no path. The coroutines hold a
 * QPointer to the controller and check it after each wait, because the controller can be destroyed
 * while a dialog or file operation is pending. Closing takes two passes: mayClose refuses and
 * starts closeAfterSettling, which sets closeApproved_ once the answer is settled, so a later
 * mayClose returns true.
 */
#include "features/project/project_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/paths/file_dialogs.h"
#include "core/theme/app_colors.h"
#include "core/ui/choice_dialog.h"
#include "design/io/design_file.h"
#include "design/io/design_file_error.h"
#include "features/project/project_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The one file-name extension that both the open picker and the save dialog filter by.
const QStringList kProjectExtensions{QString::fromLatin1(DesignFile::kExtension)};

// Asks without a nested event loop: the dialog is opened and its answer awaited.
QCoro::Task<QString> askChoice(QWidget* parent, const QString& name, AppIcon icon, const QString& title,
                               const QString& body, std::vector<ChoiceDialog::Choice> choices) {
  // The dialog is parented to `parent` and freed only through deleteLater after its answer is
  // read, so it stays alive for the whole wait.
  auto* dialog = new ChoiceDialog(parent, icon, AppColors::of().warning, title, body, std::move(choices));
  dialog->setObjectName(name);
  dialog->open();
  // Kept alive until the answer is read: the wait on its signal needs the sender.
  co_await qCoro(dialog, &QDialog::finished);
  // The answer is the key of the chosen entry, such as "save". The callers below map it back and
  // treat any other string as their safe default.
  const QString answer = dialog->answer();
  dialog->deleteLater();
  co_return answer;
}

// The window is held as a QPointer, so a window destroyed meanwhile becomes a null parent. The
// name is taken by value because coroutine parameters live in the coroutine frame.
QCoro::Task<ProjectController::UnsavedAnswer> askUnsavedDialog(QPointer<QWidget> window, QString name) {
  const AppLocalizations& l = AppLocalizations::of();
  // Built before the wait: g++ 12 mishandles a braced list inside a co_await expression.
  std::vector<ChoiceDialog::Choice> choices{{QStringLiteral("discard"), l.projectDiscardChanges()},
                                            {QStringLiteral("cancel"), l.commonCancel()},
                                            {QStringLiteral("save"), l.projectSaveChanges(), true}};
  const QString answer =
      co_await askChoice(window, QStringLiteral("projectUnsavedDialog"), AppIcon::warning,
                         l.projectUnsavedTitle(), l.projectUnsavedBody(name), std::move(choices));
  // Only the keys "save" and "discard" map to action. "cancel" and any other string fall through
  // to cancel, which leaves the unsaved design in place.
  if (answer == QLatin1String("save")) co_return ProjectController::UnsavedAnswer::save;
  if (answer == QLatin1String("discard")) co_return ProjectController::UnsavedAnswer::discard;
  co_return ProjectController::UnsavedAnswer::cancel;
}

QCoro::Task<bool> askRestoreDialog(QPointer<QWidget> window) {
  const AppLocalizations& l = AppLocalizations::of();
  std::vector<ChoiceDialog::Choice> choices{{QStringLiteral("discard"), l.projectDiscardRecovery()},
                                            {QStringLiteral("restore"), l.projectRestore(), true}};
  const QString answer =
      co_await askChoice(window, QStringLiteral("projectRecoveryDialog"), AppIcon::warning,
                         l.projectRecoveryTitle(), l.projectRecoveryBody(), std::move(choices));
  // Only "restore" counts as yes. Any other answer makes offerRecovery discard the copy.
  co_return answer == QLatin1String("restore");
}

}  // namespace

// Fills in dialog-based questions when the context supplies none, subscribes to the holder's
// state, and sets the title once so it is correct before the first state change.
ProjectController::ProjectController(Context context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
  // Plain functions that return the question's task: its state lives in the task's own frame.
  if (!context_.askUnsaved) {
    // The window is captured as its own QPointer, so the stored function does not refer to the
    // controller.
    QPointer<QWidget> window = context_.window;
    context_.askUnsaved = [window](QString name) { return askUnsavedDialog(window, std::move(name)); };
  }
  if (!context_.askRestore) {
    QPointer<QWidget> window = context_.window;
    context_.askRestore = [window] { return askRestoreDialog(window); };
  }
  // Every state change (path, dirty mark or recent list) redoes both the title and the recent
  // submenu.
  listener_ = context_.project.listen([this](const ProjectState&) {
    refreshTitle();
    refreshRecent();
  });
  // Installed on the application object, so LanguageChange events sent to the application reach
  // eventFilter.
  QCoreApplication::instance()->installEventFilter(this);
  refreshTitle();
}

ProjectController::~ProjectController() = default;

bool ProjectController::eventFilter(QObject* watched, QEvent* event) {
  // Only LanguageChange addressed to the application itself is handled. The base result is always
  // returned, so no event is consumed.
  if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) {
    retranslate();
    refreshTitle();
  }
  return QObject::eventFilter(watched, event);
}

// Examples: a fresh untitled, clean project gives an empty prefix; an untitled project with edits
// gives the localized "Untitled" plus "*"; a clean ".../plan.orbel" gives "plan", and the same
// file with edits gives "plan*".
QString ProjectController::titlePrefix() const {
  const ProjectState& s = context_.project.state();
  if (s.path.isEmpty() && !s.dirty) return {};
  const QString name = s.path.isEmpty() ? AppLocalizations::of().projectUntitled() : context_.project.name();
  return s.dirty ? QString(name + QLatin1Char('*')) : name;
}

void ProjectController::refreshTitle() {
  // setTitlePrefix is optional; without it the prefix is only available through titlePrefix().
  if (context_.setTitlePrefix) context_.setTitlePrefix(titlePrefix());
}

// The first call builds the menu and later calls return that same menu whatever parent they pass.
// Because menu_ is a QPointer, a menu deleted by its parent is built afresh on the next call.
QMenu* ProjectController::menu(QWidget* parent) {
  if (menu_) return menu_;
  menu_ = new QMenu(parent);
  menu_->setObjectName(QStringLiteral("projectMenu"));
  // A triggered slot cannot await, so each action starts its coroutine detached. `this` is the
  // connection context, so the actions stop calling back once the controller is gone.
  new_ = menu_->addAction(QString(), this, [this] { runDetached(newProject()); });
  new_->setObjectName(QStringLiteral("projectNew"));
  new_->setShortcut(QKeySequence::New);
  open_ = menu_->addAction(QString(), this, [this] { runDetached(openWithDialog()); });
  open_->setObjectName(QStringLiteral("projectOpen"));
  open_->setShortcut(QKeySequence::Open);
  // Its entries are rebuilt by refreshRecent on every state change and language change.
  recentMenu_ = menu_->addMenu(QString());
  recentMenu_->setObjectName(QStringLiteral("projectRecent"));
  menu_->addSeparator();
  save_ = menu_->addAction(QString(), this, [this] {
    // save() yields a bool; this wrapper awaits it and drops the result to produce a Task<void>.
    auto run = [](ProjectController* self) -> QCoro::Task<void> { co_await self->save(); };
    runDetached(run(this));
  });
  save_->setObjectName(QStringLiteral("projectSave"));
  save_->setShortcut(QKeySequence::Save);
  saveAs_ = menu_->addAction(QString(), this, [this] {
    auto run = [](ProjectController* self) -> QCoro::Task<void> { co_await self->saveAs(); };
    runDetached(run(this));
  });
  saveAs_->setObjectName(QStringLiteral("projectSaveAs"));
  saveAs_->setShortcut(QKeySequence::SaveAs);
  // Texts are empty until this point; retranslate fills them and refreshRecent fills the submenu.
  retranslate();
  refreshRecent();
  return menu_;
}

void ProjectController::retranslate() {
  // Before menu() has run there are no actions to relabel.
  if (!menu_) return;
  const AppLocalizations& l = AppLocalizations::of();
  menu_->setTitle(l.projectMenu());
  new_->setText(l.projectNew());
  open_->setText(l.projectOpen());
  recentMenu_->setTitle(l.projectRecent());
  save_->setText(l.projectSave());
  saveAs_->setText(l.projectSaveAs());
  refreshRecent();
}

// Clears the submenu and rebuilds it from the current state.
void ProjectController::refreshRecent() {
  if (!recentMenu_) return;
  recentMenu_->clear();
  const auto& recent = context_.project.state().recent;
  // An empty list shows one disabled placeholder, so the submenu is never blank.
  if (recent.empty()) {
    QAction* none = recentMenu_->addAction(AppLocalizations::of().projectRecentEmpty());
    none->setEnabled(false);
    return;
  }
  int i = 0;
  for (const QString& path : recent) {
    // The label is completeBaseName, so "/p/plan.v2.orbel" shows as "plan.v2". The full path goes
    // to the tooltip and status tip. Each action captures its own path by value.
    QAction* a = recentMenu_->addAction(QFileInfo(path).completeBaseName(), this, [this, path] {
      auto run = [](ProjectController* self, QString p) -> QCoro::Task<void> { co_await self->openPath(p); };
      runDetached(run(this, path));
    });
    // Object names follow list order, newest first: projectRecent0, projectRecent1 and so on.
    a->setObjectName(QStringLiteral("projectRecent%1").arg(i++));
    a->setToolTip(path);
    a->setStatusTip(path);
  }
}

// True means the caller may replace or close the design. A clean design returns true without
// asking. Cancel returns false. Discard returns true. Save returns save()'s result, so a failed
// save or a cancelled Save As keeps the changes and stops the caller.
QCoro::Task<bool> ProjectController::settleUnsaved() {
  if (!context_.project.state().dirty) co_return true;
  // A never-saved project has an empty name(), so the question shows the localized untitled name.
  const QString name =
      context_.project.name().isEmpty() ? AppLocalizations::of().projectUntitled() : context_.project.name();
  const UnsavedAnswer answer = co_await context_.askUnsaved(name);
  if (answer == UnsavedAnswer::cancel) co_return false;
  if (answer == UnsavedAnswer::discard) co_return true;
  co_return co_await save();
}

QCoro::Task<void> ProjectController::newProject() {
  QPointer<ProjectController> self(this);
  // The controller may have been destroyed during the question; context_ must not be touched then.
  if (!co_await settleUnsaved() || !self) co_return;
  // After a discard answer the design is still dirty here; newProject replaces it with a clean,
  // empty one.
  context_.project.newProject();
}

QCoro::Task<void> ProjectController::openWithDialog() {
  QPointer<ProjectController> self(this);
  if (!co_await settleUnsaved() || !self) co_return;
  std::optional<PickedFile> picked;
  try {
    // An empty result ends the command quietly below.
    picked = co_await pickSingleFile(kProjectExtensions);
  } catch (const std::exception& e) {
    // The picker's failure is logged and shown as a note but not rethrown, because the detached
    // caller has nobody awaiting it.
    AppLogger::instance().error(QStringLiteral("[项目] 打开文件选择器失败"), QString::fromUtf8(e.what()));
    if (self && context_.note) context_.note(AppLocalizations::of().importFilePickerFailed());
    co_return;
  }
  if (!self || !picked) co_return;
  // Unsaved changes were settled above; opening now cannot lose anything.
  const QString path = picked->path;
  try {
    // A DesignFileError leaves the design as it was. A successful read may still have skipped
    // elements, which are reported as a count.
    const DesignFileRead read = co_await context_.project.open(path);
    if (self && read.skippedElements > 0 && context_.note)
      context_.note(AppLocalizations::of().projectLeftOut(read.skippedElements));
  } catch (const DesignFileError& e) {
    AppLogger::instance().warning(QStringLiteral("[项目] 打开失败: ") + e.detail());
    if (self && context_.note) context_.note(AppLocalizations::of().projectOpenFailed(e.text()));
  }
}

// Does the same as the second half of openWithDialog, but reports its outcome. The holder also
// drops the path from the recent list when the file is unreadable.
QCoro::Task<bool> ProjectController::openPath(QString path) {
  QPointer<ProjectController> self(this);
  if (!co_await settleUnsaved() || !self) co_return false;
  try {
    const DesignFileRead read = co_await context_.project.open(path);
    if (self && read.skippedElements > 0 && context_.note)
      context_.note(AppLocalizations::of().projectLeftOut(read.skippedElements));
    co_return true;
  } catch (const DesignFileError& e) {
    AppLogger::instance().warning(QStringLiteral("[项目] 打开失败: ") + e.detail());
    if (self && context_.note) context_.note(AppLocalizations::of().projectOpenFailed(e.text()));
    co_return false;
  }
}

QCoro::Task<bool> ProjectController::save() {
  // A project that has never been saved has no path, so Save becomes Save As.
  if (context_.project.state().path.isEmpty()) co_return co_await saveAs();
  QPointer<ProjectController> self(this);
  try {
    co_await context_.project.save();
  } catch (const DesignFileError& e) {
    AppLogger::instance().error(QStringLiteral("[项目] 保存失败"), e.detail());
    if (self && context_.note) context_.note(AppLocalizations::of().projectSaveFailed(e.text()));
    co_return false;
  }
  // The note names the project as it stands after saving.
  if (self && context_.note) context_.note(AppLocalizations::of().projectSaved(context_.project.name()));
  co_return true;
}

QCoro::Task<bool> ProjectController::saveAs() {
  // Without a file-dialog service this behaves like a cancelled dialog.
  FileDialogs* dialogs = fileDialogs();
  if (!dialogs) co_return false;
  QPointer<ProjectController> self(this);
  // The proposal is the project name, or the localized untitled name, plus "." and
  // DesignFile::kExtension; for example "plan" with that extension.
  const QString proposed = (context_.project.name().isEmpty() ? AppLocalizations::of().projectUntitled()
                                                              : context_.project.name()) +
                           QStringLiteral(".") + QLatin1String(DesignFile::kExtension);
  std::optional<QString> path;
  try {
    path = co_await dialogs->saveFile(AppLocalizations::of().projectSaveAs(), kProjectExtensions, proposed);
  } catch (const std::exception& e) {
    AppLogger::instance().error(QStringLiteral("[项目] 打开文件选择器失败"), QString::fromUtf8(e.what()));
    co_return false;
  }
  // An absent or empty path means the dialog was cancelled. The holder adds the extension if the
  // chosen name lacks it.
  if (!self || !path || path->isEmpty()) co_return false;
  try {
    co_await context_.project.save(*path);
  } catch (const DesignFileError& e) {
    AppLogger::instance().error(QStringLiteral("[项目] 保存失败"), e.detail());
    if (self && context_.note) context_.note(AppLocalizations::of().projectSaveFailed(e.text()));
    co_return false;
  }
  if (self && context_.note) context_.note(AppLocalizations::of().projectSaved(context_.project.name()));
  co_return true;
}

// Does nothing unless the holder still has a pending copy that exists on disk.
QCoro::Task<void> ProjectController::offerRecovery() {
  if (!context_.project.hasRecovery()) co_return;
  QPointer<ProjectController> self(this);
  const bool restore = co_await context_.askRestore();
  // Both branches below act on the holder, so a destroyed controller stops here.
  if (!self) co_return;
  if (!restore) {
    context_.project.discardRecovery();
    co_return;
  }
  try {
    co_await context_.project.restoreRecovery();
  } catch (const DesignFileError& e) {
    AppLogger::instance().warning(QStringLiteral("[项目] 恢复失败: ") + e.detail());
    // A copy that cannot be loaded is removed, so it is not offered again at the next start.
    context_.project.discardRecovery();
    if (self && context_.note) context_.note(AppLocalizations::of().projectOpenFailed(e.text()));
  }
}

// May be called repeatedly by the window's close guard. A clean or already approved design ends
// the recovery copy and allows the close. Otherwise the close is refused and at most one settling
// run is started.
bool ProjectController::mayClose() {
  if (closeApproved_ || !context_.project.state().dirty) {
    context_.project.closeCleanly();
    return true;
  }
  // closing_ keeps repeated close attempts during the question from opening a second dialog.
  if (!closing_) runDetached(closeAfterSettling());
  return false;
}

QCoro::Task<void> ProjectController::closeAfterSettling() {
  // Set before the first wait, so a close request that arrives during the question sees it.
  closing_ = true;
  QPointer<ProjectController> self(this);
  const bool settled = co_await settleUnsaved();
  if (!self) co_return;
  // Cleared even when the user cancels, so a later close asks again.
  closing_ = false;
  if (!settled) co_return;
  // A following mayClose, such as one caused by closeWindow, now returns true at once.
  closeApproved_ = true;
  if (context_.closeWindow) context_.closeWindow();
}

}  // namespace orbel
