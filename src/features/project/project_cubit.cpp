/*
 * Tracks the project around a DocumentCubit. saved_ holds the design's content as last opened,
 * saved or started, and the dirty flag is recomputed against it on every document change. File
 * reads and writes run on QtConcurrent workers; their errors come back as values and are rethrown
 * on the calling thread. alive_ lets a coroutine that resumes after the holder is gone return
 * without touching it. While the design is dirty, a one-shot timer repeatedly writes a recovery
 * copy plus a ".from" side file holding the project path. markSaved is the common end of new, open
 * and save, and it keeps the recent list.
 */
#include "features/project/project_cubit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <variant>

#include "core/async/await_future.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "design/io/design_file_error.h"
#include "design/model/document_cubit.h"
#include "features/project/recent_projects.h"

namespace orbel {

namespace {

// A worker's outcome: its value, or the file error it met (thrown again on the caller's thread).
template <typename T>
using Outcome = std::variant<T, DesignFileError>;

// Rethrows the worker's error on the awaiting thread; otherwise moves the value out.
template <typename T>
T valueOrThrow(Outcome<T> outcome) {
  if (auto* error = std::get_if<DesignFileError>(&outcome)) throw *error;
  return std::get<T>(std::move(outcome));
}

// The comparison ignores case: "plan.ORBEL" is kept as it is, while "plan" gains the extension.
QString withExtension(const QString& path) {
  const QString suffix = QStringLiteral(".") + QLatin1String(DesignFile::kExtension);
  return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

}  // namespace

// The baseline is taken from the document already held, so an initial design counts as clean. A
// recovery file found now belongs to an earlier run and is marked pending.
ProjectCubit::ProjectCubit(DocumentCubit& doc, Dependencies deps)
    : Cubit(ProjectState{}), doc_(doc), deps_(std::move(deps)), saved_(content(doc.document())) {
  // Only an absent timer dependency is replaced by a real coarse timer; an injected one is kept.
  if (!deps_.recoveryTimer) deps_.recoveryTimer = std::make_unique<QtOneShotTimer>(Qt::CoarseTimer);
  pendingRecovery_ = QFile::exists(recoveryPath());
  emit(ProjectState{{}, false, RecentProjects::load(recentPath())});
  docListener_ = doc_.listen([this](const DesignDocument& d) { onDocument(d); });
}

// Stopped so the timer's callback, which captures `this`, cannot fire after destruction.
ProjectCubit::~ProjectCubit() {
  deps_.recoveryTimer->stop();
}

QString ProjectCubit::recoveryPath() const {
  return QDir(deps_.dataDir).filePath(QStringLiteral("recovery/design.orbel"));
}

QString ProjectCubit::recentPath() const {
  return QDir(deps_.dataDir).filePath(QStringLiteral("recent-projects.txt"));
}

QString ProjectCubit::name() const {
  return state().path.isEmpty() ? QString() : QFileInfo(state().path).completeBaseName();
}

// Comparisons, copies and saves all go through this, so changing the selection or tool never marks
// the project dirty.
DesignDocument ProjectCubit::content(const DesignDocument& d) {
  // The selection and the armed tool are not part of the saved design.
  return DesignDocument(d.groups(), d.elements());
}

// A state is emitted only when the dirty flag flips, not once per edit.
void ProjectCubit::onDocument(const DesignDocument& d) {
  const bool dirty = !(content(d) == saved_);
  if (dirty != state().dirty) {
    ProjectState next = state();
    next.dirty = dirty;
    emit(next);
  }
  if (dirty) {
    armRecovery();
  } else {
    deps_.recoveryTimer->stop();
    // A pending copy from an earlier run is kept until the user decides what to do with it.
    if (!pendingRecovery_) removeRecovery();
  }
}

void ProjectCubit::armRecovery() {
  // While the timer is active, further edits do not restart it, so the first copy comes at most
  // one interval after the first unsaved change. After closeCleanly the timer is never armed
  // again.
  if (closed_ || deps_.recoveryTimer->isActive()) return;
  deps_.recoveryTimer->start(kRecoveryInterval, [this] {
    // After each write the timer is armed again, but only if the holder still exists and the
    // design is still dirty; this gives one copy per interval.
    auto run = [](ProjectCubit* self, std::weak_ptr<const bool> alive) -> QCoro::Task<void> {
      co_await self->writeRecovery();
      if (!alive.expired() && self->state().dirty) self->armRecovery();
    };
    runDetached(run(this, alive_));
  });
}

QCoro::Task<bool> ProjectCubit::writeRecovery() {
  // The copy of a crashed run stays until the user has chosen what to do with it.
  if (closed_ || pendingRecovery_ || writingRecovery_ || !state().dirty) co_return false;
  const DesignDocument design = content(doc_.document());
  // A design identical to the last copy written is not written again.
  if (lastCopy_ && *lastCopy_ == design) co_return false;
  writingRecovery_ = true;
  const QString target = recoveryPath();
  const QString from = state().path;
  // The worker gets copies of the design, the target and the project path, and nothing of the
  // holder. Only DesignFile::save can fail the work.
  auto work = [design, target, from]() -> Outcome<bool> {
    try {
      QDir().mkpath(QFileInfo(target).absolutePath());
      DesignFile::save(target, design);
      QFile side(target + QStringLiteral(".from"));
      if (side.open(QIODevice::WriteOnly | QIODevice::Truncate)) side.write(from.toUtf8());
      return true;
    } catch (const DesignFileError& e) {
      return e;
    }
  };
  const std::weak_ptr<const bool> alive = alive_;
  QFuture<Outcome<bool>> writing = QtConcurrent::run(work);
  // Kept as a QFuture<void>, so closeCleanly can wait for this write.
  recoveryWrite_ = writing;
  const Outcome<bool> outcome = co_await awaitFuture(std::move(writing));
  // If the holder is gone, its members, including writingRecovery_, must not be touched.
  if (alive.expired()) co_return false;
  writingRecovery_ = false;
  if (const auto* error = std::get_if<DesignFileError>(&outcome)) {
    AppLogger::instance().warning(QStringLiteral("[项目] 恢复副本写入失败: ") + error->detail());
    co_return false;
  }
  lastCopy_ = design;
  // Saved or closed meanwhile: the copy is no longer wanted.
  if (closed_ || !state().dirty) removeRecovery();
  co_return true;
}

void ProjectCubit::removeRecovery() {
  QFile::remove(recoveryPath());
  QFile::remove(recoveryPath() + QStringLiteral(".from"));
  lastCopy_.reset();
}

bool ProjectCubit::hasRecovery() const {
  // Requires both the pending flag from start-up and the file still on disk.
  return pendingRecovery_ && QFile::exists(recoveryPath());
}

QString ProjectCubit::recoveredFrom() const {
  QFile side(recoveryPath() + QStringLiteral(".from"));
  if (!side.open(QIODevice::ReadOnly)) return {};
  // Reads at most 64 KiB and trims the result. A missing side file gives an empty path, so the
  // design is restored as untitled.
  return QString::fromUtf8(side.read(64 * 1024)).trimmed();
}

QCoro::Task<void> ProjectCubit::restoreRecovery() {
  const QString from = recoveredFrom();
  const QString source = recoveryPath();
  auto work = [source]() -> Outcome<DesignFileRead> {
    try {
      return DesignFile::load(source);
    } catch (const DesignFileError& e) {
      return e;
    }
  };
  const std::weak_ptr<const bool> alive = alive_;
  DesignFileRead read = valueOrThrow(co_await awaitFuture(QtConcurrent::run(work)));
  if (alive.expired()) co_return;
  pendingRecovery_ = false;
  // The recovered design is unsaved work of its former file: that file's content is the baseline.
  saved_ = DesignDocument{};
  if (!from.isEmpty() && QFile::exists(from)) {
    try {
      saved_ = content(DesignFile::load(from).document);
    } catch (const DesignFileError&) {
      saved_ = DesignDocument{};
    }
  }
  // The path and baseline are in place before replaceDocument, so the resulting document change
  // computes dirty against them and arms new copies; pendingRecovery_ is already false.
  ProjectState next = state();
  next.path = from;
  emit(next);
  doc_.replaceDocument(std::move(read.document));
}

// Removes the earlier run's copy and lets new copies be written.
void ProjectCubit::discardRecovery() {
  pendingRecovery_ = false;
  removeRecovery();
}

void ProjectCubit::closeCleanly() {
  closed_ = true;
  deps_.recoveryTimer->stop();
  // A copy still being written would land after the removal and be offered at the next start.
  recoveryWrite_.waitForFinished();
  // A still-pending copy from an earlier run survives, so the next start offers it again.
  if (!pendingRecovery_) removeRecovery();
}

// Dirty is recomputed against the current document instead of being cleared, so edits made while a
// save worker ran stay dirty. An empty path leaves the recent list untouched.
void ProjectCubit::markSaved(const DesignDocument& saved, const QString& path) {
  saved_ = content(saved);
  ProjectState next = state();
  next.path = path;
  next.dirty = !(content(doc_.document()) == saved_);
  if (!path.isEmpty()) {
    next.recent = RecentProjects::touched(next.recent, path);
    RecentProjects::store(recentPath(), next.recent);
  }
  emit(next);
  if (!next.dirty) {
    deps_.recoveryTimer->stop();
    if (!pendingRecovery_) removeRecovery();
  }
}

// The baseline is emptied first, so the document change caused by replaceDocument counts as clean.
void ProjectCubit::newProject() {
  saved_ = DesignDocument{};
  ProjectState next = state();
  next.path.clear();
  emit(next);
  doc_.replaceDocument(DesignDocument{});
  markSaved(DesignDocument{}, {});
}

QCoro::Task<DesignFileRead> ProjectCubit::open(QString path) {
  auto work = [path]() -> Outcome<DesignFileRead> {
    try {
      return DesignFile::load(path);
    } catch (const DesignFileError& e) {
      return e;
    }
  };
  DesignFileRead read;
  const std::weak_ptr<const bool> alive = alive_;
  try {
    read = valueOrThrow(co_await awaitFuture(QtConcurrent::run(work)));
  } catch (const DesignFileError& e) {
    // Only an unreadable file is dropped from the recent list; other error kinds keep the entry.
    if (e.kind() == DesignFileError::Kind::unreadable && !alive.expired()) forgetRecent(path);
    throw;
  }
  // The holder is gone: the read is returned without putting it in place.
  if (alive.expired()) co_return read;
  // Stored as an absolute path, so the recent list and the title use the same form of it.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // The baseline first, so the document's change does not count as an edit.
  saved_ = content(read.document);
  doc_.replaceDocument(read.document);
  markSaved(read.document, absolute);
  co_return read;
}

QCoro::Task<void> ProjectCubit::save(std::optional<QString> path) {
  // Uses the explicit path or the current one, adds the extension if missing, and makes it
  // absolute.
  const QString target = QFileInfo(withExtension(path.value_or(state().path))).absoluteFilePath();
  // This snapshot is both written and passed to markSaved, so edits made during the write remain
  // dirty.
  const DesignDocument design = content(doc_.document());
  auto work = [target, design]() -> Outcome<bool> {
    try {
      DesignFile::save(target, design);
      return true;
    } catch (const DesignFileError& e) {
      return e;
    }
  };
  const std::weak_ptr<const bool> alive = alive_;
  valueOrThrow(co_await awaitFuture(QtConcurrent::run(work)));
  if (!alive.expired()) markSaved(design, target);
}

void ProjectCubit::forgetRecent(const QString& path) {
  ProjectState next = state();
  next.recent = RecentProjects::without(next.recent, path);
  // A path that was not listed causes no write and no emission.
  if (next.recent == state().recent) return;
  RecentProjects::store(recentPath(), next.recent);
  emit(next);
}

}  // namespace orbel
