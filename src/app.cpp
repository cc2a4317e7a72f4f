#include "app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "connection/device/grbl_profile_cache.h"
#include "core/async/detached.h"
#include "core/crash/crash_guard.h"
#include "core/crash/crash_handlers.h"
#include "core/logging/app_logger.h"
#include "core/paths/app_paths.h"
#include "core/ui/appearance_controller.h"
#include "core/ui/qt_file_dialogs.h"
#include "features/app_update/app_channel.h"
#include "features/app_update/app_update_cubit.h"
#include "features/device/connection_ble_port_qt.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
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

// Holds the window's close until the settings are on disk, then lets it close.
class FlushOnClose : public QObject {
 public:
  FlushOnClose(QWidget* window, std::function<QCoro::Task<void>()> flush)
      : QObject(window), window_(window), flush_(std::move(flush)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Close || flushed_) return false;
    event->ignore();
    if (!flushing_) {
      flushing_ = true;
      runDetached(flushThenClose());
    }
    return true;
  }

 private:
  QCoro::Task<void> flushThenClose() {
    QPointer<QWidget> window = window_;
    co_await flush_();
    if (!window) co_return;
    flushed_ = true;
    // Queued: the flush may have completed inside the close being refused, and a close from
    // within a close is ignored.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }

  QWidget* window_;
  std::function<QCoro::Task<void>()> flush_;
  bool flushing_ = false;
  bool flushed_ = false;
};

}  // namespace

RuvaApp::RuvaApp(HolderRegistry& holders, QWidget* parent) : QWidget(parent), holders_(holders) {
  setObjectName(QStringLiteral("RuvaApp"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The four pages of the shell, as they will be reached; for now they only name themselves.
  auto* rail = new QWidget(this);
  rail->setObjectName(QStringLiteral("NavigationRail"));
  rail->setAttribute(Qt::WA_StyledBackground);
  auto* railLayout = new QVBoxLayout(rail);
  railLayout->setContentsMargins(8, 16, 8, 16);
  for (int i = 0; i < 4; ++i) {
    auto* entry = new QToolButton(rail);
    entry->setAutoRaise(true);
    entry->setToolButtonStyle(Qt::ToolButtonTextOnly);
    entry->setMinimumWidth(88);
    railLayout->addWidget(entry);
    navigation_.push_back(entry);
  }
  railLayout->addStretch();
  layout->addWidget(rail);

  auto* centre = new QVBoxLayout;
  name_ = new QLabel(QStringLiteral("Ruva Orbel"), this);
  name_->setAlignment(Qt::AlignCenter);
  QFont font = name_->font();
  font.setPointSizeF(font.pointSizeF() * 2);
  font.setBold(true);
  name_->setFont(font);
  version_ = new QLabel(this);
  version_->setAlignment(Qt::AlignCenter);
  description_ = new QLabel(this);
  description_->setAlignment(Qt::AlignCenter);
  centre->addStretch();
  centre->addWidget(name_);
  centre->addWidget(version_);
  centre->addWidget(description_);
  centre->addStretch();
  layout->addLayout(centre, 1);
  retranslate();
}

void RuvaApp::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void RuvaApp::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  const QString labels[] = {l10n.navHome(), l10n.navDevice(), l10n.navSettings(), l10n.navAbout()};
  for (std::size_t i = 0; i < navigation_.size(); ++i) navigation_[i]->setText(labels[i]);
  version_->setText(l10n.aboutVersion() + QStringLiteral(": ") + AppChannel::current().display());
  description_->setText(l10n.aboutDescription());
}

Application::Application() = default;
Application::~Application() {
  setFileDialogs(nullptr);
}

void Application::stage(const QString& text) {
  AppLogger::instance().info(QStringLiteral("[启动] ") + text + QStringLiteral("（") +
                             QString::number(stopwatch_.elapsed()) + QStringLiteral("ms）"));
}

void Application::start() {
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
  holders_.registerFactory<ConnectionCubit>([](HolderRegistry&) {
    ConnectionCubit::Options options;
    // Bluetooth LE on the platform's stack; without an adapter a scan answers with the adapter text.
    options.ble = std::make_shared<QtConnectionBlePort>();
    // The engraver simulator inside the program, so everything can be tried without a machine.
    options.simulated = [](const SimulatedEngraverChoice& choice) -> std::shared_ptr<ITransport> {
      return std::make_shared<SimulatedEngraverTransport>(SimulatedEngraverTransport::configFor(choice));
    };
    return std::make_unique<ConnectionCubit>(std::move(options));
  });
  holders_.registerFactory<AppUpdateCubit>([](HolderRegistry& registry) {
    return std::make_unique<AppUpdateCubit>(registry.get<SettingsCubit>());
  });
  holders_.registerFactory<GrblRuntimeCubit>(
      [](HolderRegistry&) { return std::make_unique<GrblRuntimeCubit>(); });
  holders_.registerFactory<FirmwareCubit>([](HolderRegistry& registry) {
    return std::make_unique<FirmwareCubit>(registry.get<ConnectionCubit>(), registry.get<GrblRuntimeCubit>(),
                                           registry.get<SettingsCubit>());
  });
  // Made now, so it follows the connection from the first device on.
  holders_.get<FirmwareCubit>();

  window_ = std::make_unique<QMainWindow>();
  window_->resize(1280, 720);
  // Language, title and theme follow the settings from here on.
  appearance_ = std::make_unique<AppearanceController>(*settings_, window_.get());
  // The last changes reach the disk before the window goes (placement tracking comes later).
  new FlushOnClose(window_.get(), [settings = settings_.get()] { return settings->flush(); });
  stage(QStringLiteral("窗口就绪"));

  // The Bluetooth stack's own chatter stays at warnings; this never stops start-up.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.bluetooth*.debug=false\nqt.bluetooth*.info=false"));

  // A desktop window has no system "back" action to claim, so nothing is registered for it.

  fileDialogs_ = std::make_unique<QtFileDialogs>(window_.get());
  setFileDialogs(fileDialogs_.get());
  auto* root = new RuvaApp(holders_);
  window_->setCentralWidget(root);
  watchFirstFrame();
  window_->show();
  stage(QStringLiteral("界面启动调用已返回"));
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
  Application app;
  app.start();
  return qtApp.exec();
}

}  // namespace orbel
