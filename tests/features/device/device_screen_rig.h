/*
 * Sets up a device page test rig. ScreenTimers gives the page one-shot timers whose slots the test
 * can inspect and fire by delay. DeviceScreenRig builds, in order, the logger, settings store and
 * cubit, connection and runtime cubits, and the page, because each later piece takes references to
 * earlier ones. A listener on the connection cubit attaches the runtime on connect and detaches it
 * (or disposes of the session) otherwise. Notices, confirmation questions and opened URLs are
 * recorded in lists, and confirmations are answered with confirmAnswer; the destructor removes the
 * page before closing the runtime and connection.
 */
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "features/device/connection_cubit.h"
#include "features/device/device_page.h"
#include "features/device/grbl_runtime_cubit.h"
#include "l10n/catalogue_installer.h"
#include "sim/engraver_sim.h"
#include "support/test_support.h"
#include "transport/simulated_engraver_transport.h"

namespace orbel::test {

// One-shot timers that fire only when the test says so, found by their delay.
class ScreenTimers {
 public:
  // A Timer and the ScreenTimers list share each slot, so a slot outlives its timer, and a
  // destroyed timer leaves only an inactive slot behind.
  struct Slot {
    std::chrono::milliseconds delay{0};
    std::function<void()> callback;
    bool active = false;
  };

  // Each timer made adds a slot that is never removed, so slots pile up for the life of the rig
  // and lookups go through them in creation order.
  std::function<std::unique_ptr<OneShotTimer>()> factory() {
    return [this] {
      auto slot = std::make_shared<Slot>();
      slots_.push_back(slot);
      return std::make_unique<Timer>(slot);
    };
  }
  // True when some slot with exactly this delay was started and has not since been stopped, fired
  // or destroyed.
  bool running(std::chrono::milliseconds delay) const {
    for (const auto& slot : slots_) {
      if (slot->active && slot->delay == delay) return true;
    }
    return false;
  }
  // Fires the running timer of this delay; false when none runs.
  bool fire(std::chrono::milliseconds delay) {
    // Scans in creation order, so with two running timers of the same delay the older one fires
    // first.
    for (const auto& slot : slots_) {
      if (!slot->active || slot->delay != delay) continue;
      // Active is cleared before the callback runs, so the callback may restart this same timer,
      // which sets it active again.
      slot->active = false;
      // The callback is copied first: a restart inside it would replace slot->callback while it is
      // still running.
      auto callback = slot->callback;
      callback();
      return true;
    }
    return false;
  }

 private:
  class Timer : public OneShotTimer {
   public:
    explicit Timer(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    // Destruction counts as a stop, so running() never reports a timer the page has already
    // dropped.
    ~Timer() override { slot_->active = false; }
    // A restart overwrites the delay and callback of the same slot, so a timer started twice still
    // counts as one running timer.
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
      slot_->delay = delay;
      slot_->callback = std::move(onTimeout);
      slot_->active = true;
    }
    void stop() override { slot_->active = false; }
    bool isActive() const override { return slot_->active; }

   private:
    std::shared_ptr<Slot> slot_;
  };

  std::vector<std::shared_ptr<Slot>> slots_;
};

// The device page on real holders, wired as the application shell wires them, with the
// simulated engraver offered (5 ms of simulated time per tick, so a loaded machine only slows
// it down) and the ports the test lists. Notices and confirmations are recorded and answered here.
struct DeviceScreenRig {
  // Order matters: the catalogue and logger come first so texts are English and logged under
  // logDir, the store comes before settings, settings come before the options that read them, and
  // both cubits exist before the page context takes references to them.
  explicit DeviceScreenRig(sim::SimConfig simConfig = {}, QStringList ports = {})
      : simConfig(std::move(simConfig)) {
    CatalogueInstaller::install(QStringLiteral("en"));
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    // Opens the store with no path given and waits for it synchronously through runTask.
    store = runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    ConnectionCubit::Options options;
    // Reads the member at call time, so a test may change rig.ports after construction and the
    // next listing sees the change.
    options.listPorts = [this] { return this->ports; };
    // Each port at the line speed chosen for it on the page, as the program does.
    options.baudRateFor = [this](const QString& port) { return settings->state().serialBaudRate(port); };
    // Assigned after the listing lambda is set, which works because that lambda reads the member
    // only when called.
    this->ports = std::move(ports);
    // Every simulated connection builds a fresh transport from the rig's simConfig, overlaid with
    // the chosen model code and travel, and advancing 5 ms of simulated time per 5 ms tick.
    options.simulated = [this](const SimulatedEngraverChoice& choice) -> std::shared_ptr<ITransport> {
      sim::SimConfig config = this->simConfig;
      config.modelCode = choice.modelCode;
      config.travelX = choice.travelX;
      config.travelY = choice.travelY;
      auto transport = std::make_shared<SimulatedEngraverTransport>(config, std::chrono::milliseconds(5), [] {
        return sim::SimDuration(std::chrono::milliseconds(5));
      });
      // Only a weak reference is kept, so the connection owns the transport and sim() reaches it
      // only while that connection holds it.
      simulated = transport;
      return transport;
    };
    connection = std::make_unique<ConnectionCubit>(std::move(options));
    runtime = std::make_unique<GrblRuntimeCubit>();
    // As the shell does: attach on connected, detach otherwise, dispose of a lost link.
    wiring = connection->listen([this](const DeviceConnectionState& s) {
      // The attached check keeps repeated connected states from attaching twice. A connecting
      // phase changes nothing. Any other phase detaches, and only a disconnected phase also
      // disposes of the session, started detached without waiting for it.
      if (s.phase == ConnectionPhase::connected && connection->session() && !runtime->state().attached) {
        runtime->attach(connection->session().get());
      } else if (s.phase != ConnectionPhase::connected && s.phase != ConnectionPhase::connecting) {
        runtime->detach();
        if (s.phase == ConnectionPhase::disconnected) runDetached(connection->disposeSession());
      }
    });
    DeviceScreenContext context{*connection, *runtime, *settings};
    context.notice = [this](QWidget*, const QString& text) { notices << text; };
    context.makeTimer = timers.factory();
    // Records the question and answers at once with confirmAnswer, so a test sets confirmAnswer
    // before triggering the action.
    context.confirm = [this](QWidget*, const QString& text, std::function<void(bool)> done) {
      questions << text;
      done(confirmAnswer);
    };
    context.openUrl = [this](const QUrl& url) { openedUrls << url; };
    page = std::make_unique<DevicePage>(context);
    // The page is shown so isVisible() checks on its children can succeed.
    page->resize(800, 600);
    page->show();
  }

  // The page goes first because it holds references to the cubits; the runtime is closed before
  // the connection's close is awaited, and the logger is reset only after all logging is done.
  ~DeviceScreenRig() {
    page.reset();
    runtime->close();
    runTask(connection->close());
    AppLogger::instance().resetForTesting();
  }

  // Searches under root (or the page) first, then every top-level widget, which reaches dialogs
  // not parented to the page; a top-level widget whose own name matches is returned too, and
  // nullptr when nothing matches.
  template <typename T>
  T* find(const QString& name, QWidget* root = nullptr) const {
    QWidget* from = root ? root : page.get();
    T* found = from->findChild<T*>(name);
    if (!found) {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if ((found = top->findChild<T*>(name))) break;
        if (top->objectName() == name) found = qobject_cast<T*>(top);
        if (found) break;
      }
    }
    return found;
  }

  // Connects the simulated engraver from the page and waits until the machine reports Idle.
  bool connectSimulated() {
    auto* button = find<QPushButton>(QStringLiteral("deviceConnectSimulated"));
    // Fails at once when the button is missing or hidden; otherwise it clicks and waits until the
    // runtime is attached and the latest status reads idle, returning false if waitUntil gives up.
    if (!button || !button->isVisible()) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return waitUntil([this] {
      const GrblRuntimeState& s = runtime->state();
      return s.attached && s.status && s.status->state == GrblState::idle;
    });
  }

  // Locks the weak pointer without checking it, so call this only while a simulated connection
  // still holds its transport.
  sim::EngraverSim& sim() { return simulated.lock()->sim(); }
  // Rereads the log file on each call and keeps, in file order, the message part of every line
  // whose message contains tag.
  QStringList log(const QString& tag) const {
    QStringList out;
    for (const QString& line : readLines(logDir.filePath(QStringLiteral("logs/ruva.log")))) {
      const QString message = logMessage(line);
      if (message.contains(tag)) out << message;
    }
    return out;
  }
  // Counts exact matches of line among everything the simulated engraver has received.
  int received(const QByteArray& line) { return static_cast<int>(sim().receivedLines().count(line)); }

  QTemporaryDir logDir;
  sim::SimConfig simConfig;
  QStringList ports;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<ConnectionCubit> connection;
  std::unique_ptr<GrblRuntimeCubit> runtime;
  ListenerHandle wiring;
  std::weak_ptr<SimulatedEngraverTransport> simulated;
  ScreenTimers timers;
  QStringList notices;
  QStringList questions;
  // Answer given to every confirmation; yes unless a test changes it.
  bool confirmAnswer = true;
  QList<QUrl> openedUrls;
  std::unique_ptr<DevicePage> page;
};

}  // namespace orbel::test
