#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/async/one_shot_timer.h"
#include "core/state/cubit.h"
#include "design/io/design_file.h"
#include "design/model/design_document.h"
#include "features/project/project_state.h"

namespace orbel {

class DocumentCubit;

// The open project over the document holder: its file, whether the design differs from what was
// saved or opened, the recent files, and the recovery copy. While the design has unsaved
// changes it is copied to the data folder every minute; a clean exit or a save removes the copy,
// so a copy found at start-up means the last run ended without either.
class ProjectCubit : public Cubit<ProjectState> {
 public:
  static constexpr std::chrono::milliseconds kRecoveryInterval{60'000};

  struct Dependencies {
    QString dataDir;                              // the recent list and the recovery copy live here
    std::unique_ptr<OneShotTimer> recoveryTimer;  // absent: a real timer
  };

  ProjectCubit(DocumentCubit& doc, Dependencies deps);
  ~ProjectCubit() override;

  // The file name without folder and extension; empty while the project has never been saved.
  QString name() const;

  // An empty design without a file.
  void newProject();
  // Reads the file on a worker and puts its design in place. Throws DesignFileError; the design
  // is unchanged then. The result tells what could not be used.
  QCoro::Task<DesignFileRead> open(QString path);
  // Writes the design to its file (or to `path`, which becomes its file) on a worker, atomically.
  // ".orbel" is added to a name without it. Throws DesignFileError; the old file is whole then.
  QCoro::Task<void> save(std::optional<QString> path = std::nullopt);

  // The recovery copy left by a run that did not end cleanly, and the file it was the design of.
  bool hasRecovery() const;
  QString recoveredFrom() const;
  // Puts the recovery copy in place as an unsaved design of its former file. Throws
  // DesignFileError.
  QCoro::Task<void> restoreRecovery();
  void discardRecovery();
  // The program ends normally: no recovery is offered next time.
  void closeCleanly();

  QString recoveryPath() const;
  QString recentPath() const;
  void forgetRecent(const QString& path);

  // The copy is written now (the timer's work); true when one was written.
  QCoro::Task<bool> writeRecovery();

 private:
  static DesignDocument content(const DesignDocument& d);
  void onDocument(const DesignDocument& d);
  void markSaved(const DesignDocument& saved, const QString& path);
  void armRecovery();
  void removeRecovery();

  DocumentCubit& doc_;
  Dependencies deps_;
  DesignDocument saved_;
  std::optional<DesignDocument> lastCopy_;
  bool writingRecovery_ = false;
  // The copy being written on a worker, waited for by a clean exit.
  QFuture<void> recoveryWrite_;
  bool pendingRecovery_ = false;
  bool closed_ = false;
  ListenerHandle docListener_;
  // Expires with the holder: file work that finishes later leaves it alone.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace orbel
