/*
 * Builds the AppShell holders on a HolderRegistry. The settings holder is registered as an
 * existing instance, and factories are registered for the connection, runtime, document, update
 * and firmware holders, so each of these is created only when first asked for. The update holder
 * fetches from a scripted repository that the test steers through a shared Script. The free
 * helpers find an open dialog by name and answer a modal dialog before the blocking call that
 * opens it. The destructor closes only the holders that were created, in a fixed order.
 */
#pragma once

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "core/state/holder_registry.h"
#include "design/model/document_cubit.h"
#include "features/app_update/app_update_catalog.h"
#include "features/app_update/app_update_cubit.h"
#include "features/app_update/app_update_repository.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/io_firmware_http_client_error.h"
#include "support/test_support.h"

namespace orbel::test {

// The update catalogue as a test scripts it: what the next fetches give, and a gate that holds a
// fetch until the test opens it.
class ScriptedUpdateRepository : public QObject, public AppUpdateRepository {
  Q_OBJECT
 public:
  struct Script {
    // The "updates" section's entries for the test platform, as JSON text; empty throws a
    // network failure.
    QString entries = QStringLiteral("[]");
    // When set, a fetch waits for release() before it reads the entries.
    bool hold = false;
    // Counts every fetchCatalog call, including calls that are still held.
    int fetches = 0;
  };

  // The base is given empty strings and null, because every method that reaches the catalogue is
  // overridden here.
  explicit ScriptedUpdateRepository(std::shared_ptr<Script> script)
      : AppUpdateRepository(QString(), nullptr, QString()), script_(std::move(script)) {}

  QCoro::Task<AppUpdateCatalog> fetchCatalog() override {
    ++script_->fetches;
    // Suspends on the released signal, so a held fetch resumes only on a release() that comes
    // after the fetch started.
    if (script_->hold) co_await qCoro(this, &ScriptedUpdateRepository::released);
    // The entries are read after the hold, so a test can change them while a fetch is waiting.
    if (script_->entries.isEmpty())
      throw FirmwareNetworkError(QStringLiteral("https://catalogue"), QStringLiteral("离线"));
    // Wraps the entries under the rig's platform key inside an "updates" object before parsing.
    co_return AppUpdateCatalog::parse(
        QStringLiteral(R"({"updates": {"ruva_orbel_test": %1}})").arg(script_->entries));
  }
  QCoro::Task<QString> downloadInstaller(QString, FirmwareDownloadProgress) override { co_return QString(); }
  void cancel() override {}
  void dispose() override {}

  void release() { Q_EMIT released(); }

 Q_SIGNALS:
  void released();

 private:
  std::shared_ptr<Script> script_;
};

// The holders of the program as the shell finds them: an in-memory settings store, no serial
// ports listed, no network.
struct ShellRig {
  // Any timer passed in is copied into each connection holder's options as it is. All other
  // holders get no timer from the rig.
  explicit ShellRig(std::shared_ptr<DeviceTimer> connectionTimer = nullptr) {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    store = runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    // The rig owns the settings holder and registers it as an instance. The other holders come
    // from factories on their first get.
    holders.registerInstance(settings.get());
    holders.registerFactory<ConnectionCubit>([connectionTimer](HolderRegistry&) {
      ConnectionCubit::Options options;
      options.listPorts = [] { return QStringList(); };
      options.timer = connectionTimer;
      return std::make_unique<ConnectionCubit>(std::move(options));
    });
    holders.registerFactory<GrblRuntimeCubit>(
        [](HolderRegistry&) { return std::make_unique<GrblRuntimeCubit>(); });
    holders.registerFactory<DocumentCubit>([](HolderRegistry&) { return std::make_unique<DocumentCubit>(); });
    // Captures this so the factory can share updateScript and record the repository pointer.
    // Ownership of the repository moves into the update holder's options.
    holders.registerFactory<AppUpdateCubit>([this](HolderRegistry& registry) {
      AppUpdateCubit::Options options;
      options.platformKey = QStringLiteral("ruva_orbel_test");
      auto repository = std::make_unique<ScriptedUpdateRepository>(updateScript);
      // Keeps a non-owning pointer, taken before the unique_ptr is moved away.
      updateRepository = repository.get();
      options.repository = std::move(repository);
      return std::make_unique<AppUpdateCubit>(registry.get<SettingsCubit>(), std::move(options));
    });
    // Builds the firmware holder on the connection, runtime and settings holders, which it takes
    // from the same registry.
    holders.registerFactory<FirmwareCubit>([](HolderRegistry& registry) {
      return std::make_unique<FirmwareCubit>(registry.get<ConnectionCubit>(),
                                             registry.get<GrblRuntimeCubit>(), registry.get<SettingsCubit>());
    });
  }

  ~ShellRig() {
    // Closes firmware first, before the runtime and connection it was built on. The firmware and
    // connection closes run to completion. The isCreated checks mean teardown never creates a
    // holder that a test did not touch.
    if (holders.isCreated<FirmwareCubit>()) runTask(holders.get<FirmwareCubit>().close());
    if (holders.isCreated<GrblRuntimeCubit>()) holders.get<GrblRuntimeCubit>().close();
    if (holders.isCreated<ConnectionCubit>()) runTask(holders.get<ConnectionCubit>().close());
    if (holders.isCreated<AppUpdateCubit>()) holders.get<AppUpdateCubit>().close();
    if (holders.isCreated<DocumentCubit>()) holders.get<DocumentCubit>().close();
    AppLogger::instance().resetForTesting();
  }

  ConnectionCubit& connection() { return holders.get<ConnectionCubit>(); }
  GrblRuntimeCubit& runtime() { return holders.get<GrblRuntimeCubit>(); }
  AppUpdateCubit& updates() { return holders.get<AppUpdateCubit>(); }

  QTemporaryDir logDir;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::shared_ptr<ScriptedUpdateRepository::Script> updateScript =
      std::make_shared<ScriptedUpdateRepository::Script>();
  ScriptedUpdateRepository* updateRepository = nullptr;
  // Members are destroyed in reverse order of declaration, so the registry and its holders go
  // before the settings holder, the store and the log folder they use.
  HolderRegistry holders;
};

// The open dialog of that object name among the top-level widgets, or null.
inline QDialog* openDialog(const QString& name) {
  // Looks at each top-level widget and then at its descendants. The first visible dialog with the
  // given name is returned.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // If a top-level widget has the name but is not a QDialog, the cast yields null and the search
    // stops there.
    if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QDialog*>(widget);
    if (auto* child = widget->findChild<QDialog*>(name); child && child->isVisible()) return child;
  }
  return nullptr;
}

// Clicks a button of a dialog that a modal call is about to open (the click is posted first,
// then runs inside the dialog's own event loop).
inline void answerModal(const QString& dialog, const QString& button) {
  // The timer has no parent, so it deletes itself once it has seen the dialog.
  auto* poll = new QTimer;
  // Polling every 5 ms keeps working inside nested event loops, such as the one a modal dialog
  // runs.
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, dialog, button] {
    QWidget* modal = QApplication::activeModalWidget();
    // Keeps polling while no modal widget is up or while a different one is.
    if (!modal || modal->objectName() != dialog) return;
    if (auto* target = modal->findChild<QPushButton*>(button)) target->click();
    // The timer is removed even if the button was not found, so one call answers at most one
    // dialog.
    poll->deleteLater();
  });
  poll->start();
}

}  // namespace orbel::test
