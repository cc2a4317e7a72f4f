/*
 * Builds the shared context for gallery screens: a settings store and cubit, an appearance
 * controller, and a registry whose factories wire the connection, runtime, document, update and
 * firmware cubits to offline fakes. Asynchronous steps are driven to completion by pumping the Qt
 * event loop in waitUntil; waitTask and connectSimulatedEngraver both build on it. The destructor
 * closes only the holders that were created, then frees its members in dependency order.
 */
#include "gallery_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <optional>

#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "core/ui/appearance_controller.h"
#include "design/model/document_cubit.h"
#include "features/app_update/app_update_catalog.h"
#include "features/app_update/app_update_cubit.h"
#include "features/app_update/app_update_repository.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_repository.h"
#include "sim_pty_host.h"

namespace orbel::gallery {

namespace {

// The catalogue the gallery's update holder sees: one newer release, never the network.
class GalleryUpdateRepository : public AppUpdateRepository {
 public:
  // Every fetching method is overridden below, so the base gets empty arguments.
  GalleryUpdateRepository() : AppUpdateRepository(QString(), nullptr, QString()) {}
  QCoro::Task<AppUpdateCatalog> fetchCatalog() override {
    // A fixed catalogue parsed on each call; its key under updates is the same platformKey that
    // the constructor gives AppUpdateCubit.
    co_return AppUpdateCatalog::parse(QStringLiteral(
        R"({"updates": {"ruva_orbel_gallery": [{"enable": true, "type": "release_0", "version": "7.2.0",
            "date": "2026-12-01", "website": "https://ruva.example/download",
            "description": "Faster raster jobs.\nA clearer device page."}]}})"));
  }
  QCoro::Task<QString> downloadInstaller(QString, FirmwareDownloadProgress) override { co_return QString(); }
  void cancel() override {}
  void dispose() override {}
};

// The maker's catalogue as the gallery's simulated board (model 0x30, hardware v2.1.0, system
// v1.2.0, grbl v3.1.0) would find it: a release bundle with a newer grbl and system. Images are
// never fetched: the gallery shows the screens, it flashes nothing.
class GalleryFirmwareRepository : public FirmwareRepository {
 public:
  GalleryFirmwareRepository() : FirmwareRepository(QStringLiteral("https://ruva.example/config.json")) {}
  QCoro::Task<FirmwareCatalog> fetchCatalog() override {
    co_return FirmwareCatalog::parse(QStringLiteral(R"({"firmware": {
        "bin": [
          {"fw_type": "grbl", "fw_version": "3.2.0", "bin_url": "https://ruva.example/grbl_3.2.0.bin",
           "bin_crc": "0x1234abcd", "bin_check_code": "4660", "bin_flash_addr": "0x8010000"},
          {"fw_type": "system", "fw_version": "1.3.0", "bin_url": "https://ruva.example/system_1.3.0.bin",
           "bin_crc": "0x5678ef01", "bin_check_code": "22136", "bin_flash_addr": "0x8000000"}],
        "bundle": [
          {"enable": true, "bundle_type": "release", "bundle_version": "3.2.0", "hw_supported": "1.0.0~3.0.0",
           "model_supported": "0x30", "release_note": "Smoother raster engraving.\nSafer homing.",
           "fw_bundle": "grbl_v3.2.0, system_v1.3.0"}]}})"));
  }
  // The co_return makes this a coroutine, so the throw is stored in the task and reaches whoever
  // awaits it, not the caller that creates it.
  QCoro::Task<QByteArray> fetchBin(FirmwareBin bin, FirmwareDownloadProgress) override {
    throw FirmwareNetworkError(bin.binUrl, QStringLiteral("the gallery downloads nothing"));
    co_return QByteArray();
  }
  void cancel() override {}
  void dispose() override {}
};

// The task's value once it has finished; none when it took more than ten seconds.
template <typename T>
std::optional<T> waitTask(QCoro::Task<T> task) {
  // Shared, so a task that ends after the wait gave up writes into something that still exists.
  struct Outcome {
    bool done = false;
    std::optional<T> value;
  };
  auto outcome = std::make_shared<Outcome>();
  // Takes the task and the shared pointer by value, so both live in the coroutine frame rather
  // than on this function's stack.
  auto run = [](QCoro::Task<T> inner, std::shared_ptr<Outcome> into) -> QCoro::Task<void> {
    into->value = co_await std::move(inner);
    into->done = true;
  };
  runDetached(run(std::move(task), outcome));
  // After ten seconds of pumping events this gives up; the detached run may still finish later and
  // write into the outcome.
  if (!GalleryContext::waitUntil([&] { return outcome->done; }, 10000)) return std::nullopt;
  return std::move(outcome->value);
}

// Wraps a close that yields nothing in a bool task, because waitTask keeps its result in
// std::optional<T>, which cannot hold void.
QCoro::Task<bool> closeFirmware(FirmwareCubit& firmware) {
  co_await firmware.close();
  co_return true;
}

QCoro::Task<bool> closeConnection(ConnectionCubit& connection) {
  co_await connection.close();
  co_return true;
}

}  // namespace

GalleryContext::GalleryContext(const GalleryOptions& options)
    : options_(options), holders_(std::make_unique<HolderRegistry>()) {
  // Opened synchronously; value() throws std::bad_optional_access if the store did not open within
  // ten seconds.
  store_ = waitTask(SettingsStore::openAt(std::nullopt)).value();
  settings_ = std::make_unique<SettingsCubit>(store_->latest(), *store_);
  settings_->setLocale(options.locale);
  // Any theme other than dark, empty included, gives light.
  settings_->setThemeMode(options.theme == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light);
  appearance_ = std::make_unique<AppearanceController>(*settings_, nullptr);
  // Let every widget made from here on start in the chosen language.
  QCoreApplication::sendPostedEvents();

  // Registered first because the update and firmware factories fetch SettingsCubit from the
  // registry.
  holders_->registerInstance(settings_.get());
  // Factories rather than instances: the destructor asks isCreated before closing each one, so
  // only the ones that were made get closed.
  holders_->registerFactory<ConnectionCubit>([](HolderRegistry&) {
    ConnectionCubit::Options connection;
    connection.listPorts = [] {
      return QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0")};
    };
    return std::make_unique<ConnectionCubit>(std::move(connection));
  });
  holders_->registerFactory<GrblRuntimeCubit>(
      [](HolderRegistry&) { return std::make_unique<GrblRuntimeCubit>(); });
  holders_->registerFactory<DocumentCubit>([](HolderRegistry&) { return std::make_unique<DocumentCubit>(); });
  holders_->registerFactory<AppUpdateCubit>([](HolderRegistry& registry) {
    AppUpdateCubit::Options updates;
    updates.platformKey = QStringLiteral("ruva_orbel_gallery");
    updates.repository = std::make_unique<GalleryUpdateRepository>();
    return std::make_unique<AppUpdateCubit>(registry.get<SettingsCubit>(), std::move(updates));
  });
  holders_->registerFactory<FirmwareCubit>([](HolderRegistry& registry) {
    FirmwareCubit::Options firmware;
    firmware.repository = std::make_shared<GalleryFirmwareRepository>();
    firmware.appChannel = QStringLiteral("release");
    firmware.appChannelDisplay = QStringLiteral("7.0.1");
    // Takes the connection, runtime and settings holders from the registry, so the firmware cubit
    // shares them with the other screens.
    return std::make_unique<FirmwareCubit>(registry.get<ConnectionCubit>(), registry.get<GrblRuntimeCubit>(),
                                           registry.get<SettingsCubit>(), std::move(firmware));
  });
}

GalleryContext::~GalleryContext() {
  // Firmware closes first, while the connection and runtime cubits it was built on still exist.
  // The asynchronous closes are each waited for up to ten seconds.
  if (holders_->isCreated<FirmwareCubit>()) waitTask(closeFirmware(holders_->get<FirmwareCubit>()));
  if (holders_->isCreated<GrblRuntimeCubit>()) holders_->get<GrblRuntimeCubit>().close();
  if (holders_->isCreated<ConnectionCubit>()) waitTask(closeConnection(holders_->get<ConnectionCubit>()));
  if (holders_->isCreated<AppUpdateCubit>()) holders_->get<AppUpdateCubit>().close();
  if (holders_->isCreated<DocumentCubit>()) holders_->get<DocumentCubit>().close();
  // The host widget goes first. Holders go before the simulated board, so the connection ends
  // while its terminal still exists. Settings go before the store they were built on.
  host_.reset();
  holders_.reset();
  engraver_.reset();
  appearance_.reset();
  settings_.reset();
  store_.reset();
}

SettingsCubit& GalleryContext::settings() {
  return *settings_;
}

QWidget* GalleryContext::host() {
  if (!host_) {
    host_ = std::make_unique<QWidget>();
    host_->setObjectName(QStringLiteral("GalleryHost"));
    host_->resize(windowSize());
    host_->show();
  }
  return host_.get();
}

bool GalleryContext::connectSimulatedEngraver() {
  // One board for the context's whole life: a second call's open hangs up the old terminal and
  // plugs in a new one, and the board keeps its state.
  if (!engraver_) engraver_ = std::make_unique<sim::SimPtyHost>();
  const QString port = engraver_->open();
  if (port.isEmpty()) return false;
  ConnectionCubit& connection = holders_->get<ConnectionCubit>();
  runDetached(connection.connectUsb(port));
  // Waits, with waitUntil's default timeout, for the connection to reach the connected phase;
  // returns false on timeout.
  return waitUntil([&] { return connection.state().phase == ConnectionPhase::connected; });
}

bool GalleryContext::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // The condition is checked before any waiting, so one that is already true returns at once. Each
  // round runs queued events for up to 20 ms, which lets detached coroutines advance, then sleeps
  // 1 ms.
  while (!condition()) {
    // The limit is strict: with 10000, the call gives up only once more than 10000 ms have passed.
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace orbel::gallery
