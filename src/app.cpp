#include "app.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "connection/device/grbl_profile_cache.h"
#include "core/async/detached.h"
#include "core/crash/crash_guard.h"
#include "core/crash/crash_handlers.h"
#include "core/instance/single_instance.h"
#include "core/logging/app_logger.h"
#include "core/paths/app_paths.h"
#include "core/paths/command_line_files.h"
#include "core/ui/appearance_controller.h"
#include "core/ui/notice_bar.h"
#include "core/ui/qt_file_dialogs.h"
#include "core/window/window_placement_service.h"
#include "design/canvas/burn_trace.h"
#include "design/model/document_cubit.h"
#include "features/app_update/app_channel.h"
#include "features/app_update/app_update_cubit.h"
#include "features/device/connection_ble_port_qt.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/project/project_controller.h"
#include "features/project/project_cubit.h"
#include "features/shell/app_shell.h"
#include "l10n/app_localizations.h"
#include "transport/simulated_engraver_transport.h"

namespace orbel {

namespace {

// Logs the end of the first rendered frame of the window, once.
class FirstFrameWatcher : public QObject {
 public:
  FirstFrameWatcher(QWidget* window, std::function<void()> onFirstFrame)
      : QObject(window), onFirstFrame_(std::move(onFirstFrame)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      watched->removeEventFilter(this);
      // Queued, so the line is written after the paint that makes the frame has finished.
      QTimer::singleShot(0, this, [this] {
        onFirstFrame_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<void()> onFirstFrame_;
  bool seen_ = false;
};

}  // namespace

RuvaApp::RuvaApp(HolderRegistry& holders, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RuvaApp"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  shell_ = new AppShell(holders, this);
  layout->addWidget(shell_);
  // Backing out of the home page leaves the program, as closing the window does.
  connect(shell_, &AppShell::leaveRequested, this, [this] { window()->close(); });
}

Application::Application() = default;
Application::~Application() {
  setFileDialogs(nullptr);
}

void Application::stage(const QString& text) {
  AppLogger::instance().info(QStringLiteral("[启动] ") + text + QStringLiteral("（") +
                             QString::number(stopwatch_.elapsed()) + QStringLiteral("ms）"));
}

void Application::start(QStringList files) {
  const QString dataDir = AppPaths::init();
  try {
    AppLogger::instance().init();
  } catch (const std::exception&) {
    // Without a log folder the program still runs; its lines are dropped.
  }
  stopwatch_.start();
  installCrashHandlers();
  stage(QStringLiteral("数据目录 ") + dataDir);

  // The last device profile: the work area is known before any device is connected.
  QCoro::waitFor(GrblProfileCache::instance().load());
  stage(QStringLiteral("设备参数缓存就绪"));

  // Opening never fails and does no waiting of its own, so this returns at once.
  settingsStore_ = QCoro::waitFor(SettingsStore::open());
  stage(QStringLiteral("设置就绪"));
  settings_ = std::make_unique<SettingsCubit>(settingsStore_->latest(), *settingsStore_);
  holders_.registerInstance(settings_.get());
  holders_.registerFactory<BurnTrace>([](HolderRegistry&) { return std::make_unique<BurnTrace>(); });
  holders_.registerFactory<ConnectionCubit>([](HolderRegistry& registry) {
    ConnectionCubit::Options options;
    // Each port at the line speed last chosen for it (57600, the Ruva boards', until then).
    SettingsCubit* settings = &registry.get<SettingsCubit>();
    options.baudRateFor = [settings](const QString& port) { return settings->state().serialBaudRate(port); };
    // Bluetooth LE on the platform's stack; without an adapter a scan answers with the adapter text.
    options.ble = std::make_shared<QtConnectionBlePort>();
    // The engraver simulator inside the program, so everything can be tried without a machine.
    // What it burns shows on the canvas.
    BurnTrace* burns = &registry.get<BurnTrace>();
    options.simulated = [burns](const SimulatedEngraverChoice& choice) -> std::shared_ptr<ITransport> {
      auto transport =
          std::make_shared<SimulatedEngraverTransport>(SimulatedEngraverTransport::configFor(choice));
      transport->feedBurns(burns);
      return transport;
    };
    return std::make_unique<ConnectionCubit>(std::move(options));
  });
  holders_.registerFactory<AppUpdateCubit>([](HolderRegistry& registry) {
    return std::make_unique<AppUpdateCubit>(registry.get<SettingsCubit>());
  });
  holders_.registerFactory<GrblRuntimeCubit>(
      [](HolderRegistry&) { return std::make_unique<GrblRuntimeCubit>(); });
  holders_.registerFactory<DocumentCubit>([](HolderRegistry&) { return std::make_unique<DocumentCubit>(); });
  holders_.registerFactory<FirmwareCubit>([](HolderRegistry& registry) {
    return std::make_unique<FirmwareCubit>(registry.get<ConnectionCubit>(), registry.get<GrblRuntimeCubit>(),
                                           registry.get<SettingsCubit>());
  });
  // Made now, so it follows the connection from the first device on.
  holders_.get<FirmwareCubit>();
  holders_.registerFactory<ProjectCubit>([dataDir](HolderRegistry& registry) {
    return std::make_unique<ProjectCubit>(registry.get<DocumentCubit>(),
                                          ProjectCubit::Dependencies{dataDir, {}});
  });

  window_ = std::make_unique<QMainWindow>();
  // Language, title and theme follow the settings from here on.
  appearance_ = std::make_unique<AppearanceController>(*settings_, window_.get());
  // The window reopens where it was left; its moves reach the settings, and a close waits until
  // the settings are on disk.
  placement_ = std::make_unique<WindowPlacementService>(*window_);
  placement_->restore(settings_->state().window());
  placement_->startTracking([settings = settings_.get()](const WindowPlacement& placement) {
    settings->setWindowPlacement(placement);
  });
  placement_->enableFlushOnClose([settings = settings_.get()] { return settings->flush(); });
  stage(QStringLiteral("窗口就绪"));

  // The Bluetooth stack's own chatter stays at warnings; this never stops start-up.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.bluetooth*.debug=false\nqt.bluetooth*.info=false"));

  // A desktop window has no system "back" action to claim, so nothing is registered for it.

  fileDialogs_ = std::make_unique<QtFileDialogs>(window_.get());
  setFileDialogs(fileDialogs_.get());
  makeProjects();
  root_ = new RuvaApp(holders_);
  window_->setCentralWidget(root_);
  // Quitting while the machine works asks first, then about unsaved changes of the design.
  placement_->setCloseGuard([shell = &root_->shell(), projects = projects_.get()] {
    return shell->confirmClose() && projects->mayClose();
  });
  watchFirstFrame();
  window_->show();
  stage(QStringLiteral("界面启动调用已返回"));
  startProjects(std::move(files));
}

void Application::makeProjects() {
  ProjectController::Context context{holders_.get<ProjectCubit>(), window_.get()};
  context.setTitlePrefix = [appearance = appearance_.get()](const QString& prefix) {
    appearance->setTitlePrefix(prefix);
  };
  context.note = [this](const QString& text) {
    if (root_) root_->shell().notices().showNotice(text, std::chrono::seconds(3));
  };
  context.closeWindow = [window = window_.get()] { window->close(); };
  projects_ = std::make_unique<ProjectController>(std::move(context));
  holders_.registerInstance(projects_.get());
  window_->menuBar()->addMenu(projects_->menu(window_.get()));
}

void Application::startProjects(QStringList files) {
  // A recovery copy is offered first; files named on the command line are taken after it, as a
  // drop on the window would be: a design opens, drawings and pictures are imported, a G-code
  // file goes to the sender.
  auto run = [](ProjectController* projects, QPointer<RuvaApp> root, QStringList files) -> QCoro::Task<void> {
    co_await projects->offerRecovery();
    if (root && !files.isEmpty()) root->shell().openFiles(files);
  };
  runDetached(run(projects_.get(), QPointer<RuvaApp>(root_), std::move(files)));
}

void Application::openFiles(const QStringList& files) {
  if (!window_) return;
  AppLogger::instance().info(QStringLiteral("[启动] 再次启动，交来 ") + QString::number(files.size()) +
                             QStringLiteral(" 个文件"));
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (root_ && !files.isEmpty()) root_->shell().openFiles(files);
}

void Application::watchFirstFrame() {
  new FirstFrameWatcher(window_.get(), [this] {
    stage(QStringLiteral("首帧完成，界面就绪"));
    // The automatic update check; its prompt is shown once the shell reads the holder.
    runDetached(holders_.get<AppUpdateCubit>().check(true));
  });
}

int runApplication(int argc, char** argv) {
  CrashGuard<QApplication> qtApp(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("RUVA"));
  QCoreApplication::setApplicationName(QStringLiteral("Orbel"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(AppChannel::kVersionText));
  // Ties the window to the installed desktop entry (its icon and name on Wayland).
  QGuiApplication::setDesktopFileName(QStringLiteral("com.ruva.Orbel"));
  const QStringList files = commandLineFiles(QCoreApplication::arguments(), QDir::currentPath());
  // Already running for this data folder: that window takes the files, this start ends.
  SingleInstance instance(SingleInstance::serverNameFor(AppPaths::init()));
  if (QCoro::waitFor(instance.handOff(files))) return 0;
  instance.listen();
  Application app;
  app.start(files);
  QObject::connect(&instance, &SingleInstance::filesReceived, &instance,
                   [&app](const QStringList& received) { app.openFiles(received); });
  return qtApp.exec();
}

}  // namespace orbel
