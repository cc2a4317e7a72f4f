/*
 * Checks WindowPlacementService, which restores a saved frame into a main window and captures
 * moves and resizes after a debounce. On close it captures once more, runs an optional flush under
 * a time limit and only then lets the real close through. FakeTimers lets the test decide when the
 * 500 ms capture debounce and the 2000 ms flush limit fire, and Options supplies the display list.
 * Log lines written into a temporary folder are read back to check window messages. A settings
 * store on a temporary file shows what reaches disk and what the next start reads.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "core/window/window_placement_service.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// One-shot timers that run only when the test fires them, found by the delay they were started
// with (the capture debounce and the flush limit differ).
class FakeTimers {
 public:
  // Shared by a Timer and FakeTimers, so the test can still see and fire it; start overwrites
  // delay, callback and active together.
  struct Slot {
    std::chrono::milliseconds delay{0};
    std::function<void()> callback;
    bool active = false;
  };

  // Each timer the service makes gets a fresh Slot that FakeTimers keeps, so slots_ only grows; a
  // destroyed Timer just marks its slot inactive.
  std::function<std::unique_ptr<OneShotTimer>()> factory() {
    return [this] {
      auto slot = std::make_shared<Slot>();
      slots_.push_back(slot);
      return std::make_unique<Timer>(slot);
    };
  }

  // Matches by delay alone, which tells the 500 ms capture apart from the 2000 ms limit.
  bool running(std::chrono::milliseconds delay) const { return find(delay) != nullptr; }

  // Fires the running timer started with `delay`; false when there is none.
  bool fire(std::chrono::milliseconds delay) {
    const std::shared_ptr<Slot> slot = find(delay);
    if (!slot) return false;
    // Marked inactive before the callback runs, so a callback that starts the timer again leaves
    // it active, as a real one-shot timer would.
    slot->active = false;
    // Copied first because the callback may call start on this same timer, which replaces
    // slot->callback while it is running.
    auto callback = slot->callback;
    callback();
    return true;
  }

 private:
  class Timer : public OneShotTimer {
   public:
    explicit Timer(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    // Destroying the timer stops it, so a service that has gone out of scope leaves no slot that
    // fire could run.
    ~Timer() override { slot_->active = false; }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
      *slot_ = {delay, std::move(onTimeout), true};
    }
    void stop() override { slot_->active = false; }
    bool isActive() const override { return slot_->active; }

   private:
    std::shared_ptr<Slot> slot_;
  };

  // Returns the earliest created active slot with that delay, or null if there is none.
  std::shared_ptr<Slot> find(std::chrono::milliseconds delay) const {
    for (const auto& slot : slots_)
      if (slot->active && slot->delay == delay) return slot;
    return nullptr;
  }

  std::vector<std::shared_ptr<Slot>> slots_;
};

// A flush that hangs until the test lets it go.
class Gate {
 public:
  // Suspends the flush coroutine until open is called; if the gate is already open it does not
  // suspend at all.
  struct Awaiter {
    Gate& gate;
    bool await_ready() const noexcept { return gate.open_; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { gate.waiter_ = waiter; }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{*this}; }
  void open() {
    open_ = true;
    // waiter_ is cleared before resuming, so a later open with no waiter does nothing.
    if (auto waiter = std::exchange(waiter_, {})) waiter.resume();
  }

 private:
  bool open_ = false;
  std::coroutine_handle<> waiter_;
};

// The main window, counting the close events that got through to it (the real close).
class ProbeWindow : public QMainWindow {
 public:
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    // Passing the event to the base class lets the window really close.
    QMainWindow::closeEvent(event);
  }
};

// The delays the service is expected to start its timers with; FakeTimers finds timers by these
// values.
constexpr std::chrono::milliseconds kCapture{500};
constexpr std::chrono::milliseconds kLimit{2000};
const WindowRect kDisplay{0, 0, 1920, 1080};

// Converts the edge-based WindowRect into QRect's position-and-size form, rounding each value to
// whole pixels.
QRect qrect(const WindowRect& r) {
  return QRect(qRound(r.left), qRound(r.top), qRound(r.width()), qRound(r.height()));
}

class WindowPlacementServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset and pointed at this test's folder, so windowLog sees only the lines of this test.
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }

  WindowPlacementService::Options options(std::vector<WindowRect> displays = {kDisplay}) {
    WindowPlacementService::Options o;
    o.makeTimer = timers.factory();
    // The display list is captured by value, so the lambda outlives the argument.
    o.displays = [displays] { return displays; };
    return o;
  }

  // The window's log lines of the "[窗口]" area, without time and level.
  QStringList windowLog() const {
    QStringList out;
    for (const QString& line : test::readLines(logDir.filePath(QStringLiteral("logs/ruva.log")))) {
      const QString message = test::logMessage(line);
      if (message.startsWith(QStringLiteral("[窗口]"))) out << message;
    }
    return out;
  }

  // A settings store writing to a file in its own folder, and its holder.
  void openSettings() {
    // The old holder goes first because it refers to the store that is about to be replaced.
    settings.reset();
    store = test::runTask(SettingsStore::openAt(dataDir.filePath(QStringLiteral("settings.json"))));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
  }
  QByteArray settingsFile() const {
    QFile file(dataDir.filePath(QStringLiteral("settings.json")));
    // Empty when the file is missing or cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Lets the debounce of the last window change run out.
  void settle() {
    // Fails the test if no debounce is pending, so settle can never quietly do nothing.
    ASSERT_TRUE(test::waitUntil([&] { return timers.running(kCapture); }));
    timers.fire(kCapture);
  }

  QTemporaryDir logDir;
  QTemporaryDir dataDir;
  FakeTimers timers;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
};

TEST_F(WindowPlacementServiceTest, RestoreUsesTheSavedFrameOrSaysWhereItOpensInstead) {
  struct Row {
    const char* name;
    std::optional<WindowPlacement> saved;
    std::function<std::vector<WindowRect>()> displays;
    std::optional<QRect> geometry;  // none: whatever the platform gave the window
    QStringList log;
  };
  const auto fullHd = [] { return std::vector<WindowRect>{kDisplay}; };
  // Saved frames are given as edges: {100, 80, 1380, 800} is a 1280x720 window at (100, 80), which
  // is why the expected QRect and the log lines show a width and a height.
  const std::vector<Row> rows{
      {"saved frame fits: used as it is",
       WindowPlacement{100, 80, 1380, 800},
       fullHd,
       QRect(100, 80, 1280, 720),
       {}},
      {"nothing saved: centred quietly", std::nullopt, fullHd, QRect(320, 180, 1280, 720), {}},
      {"300x500 is too narrow: centred, and the change is logged",
       WindowPlacement{100, 100, 400, 600},
       fullHd,
       QRect(320, 180, 1280, 720),
       {QStringLiteral("[窗口] 上次位置不可用或需调整，改用 320,180 1280×720（原 100,100 300×500）")}},
      {"on a display that is gone: centred on the first",
       WindowPlacement{2100, 100, 3380, 820},
       fullHd,
       QRect(320, 180, 1280, 720),
       {QStringLiteral("[窗口] 上次位置不可用或需调整，改用 320,180 1280×720（原 2100,100 1280×720）")}},
      {"displays cannot be listed: the platform's frame stays",
       WindowPlacement{100, 80, 1380, 800},
       []() -> std::vector<WindowRect> { throw std::runtime_error("no display server"); },
       std::nullopt,
       {QStringLiteral("[窗口] 无法枚举显示器: no display server"),
        QStringLiteral("[窗口] 上次位置不可用或需调整，改用 系统默认（原 100,80 1280×720）")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one log file, so only the lines added by this row are compared.
    const qsizetype logBefore = windowLog().size();
    ProbeWindow window;
    // A known start geometry lets the row whose displays cannot be listed check that the window is
    // left as it was.
    window.setGeometry(10, 10, 400, 300);
    WindowPlacementService::Options o = options();
    o.displays = row.displays;
    WindowPlacementService service(window, std::move(o));
    service.restore(row.saved);
    window.show();
    EXPECT_EQ(window.geometry(), row.geometry.value_or(QRect(10, 10, 400, 300)));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(windowLog().mid(logBefore), row.log);
  }
}

// Checks that a drag is captured once, after the debounce, and that maximising or going full
// screen keeps the saved normal frame.
TEST_F(WindowPlacementServiceTest, MovesAndResizesReachTheHolderOnceSettledAndMaximisingKeepsTheNormalFrame) {
  openSettings();
  ProbeWindow window;
  WindowPlacementService service(window, options());
  service.restore(WindowPlacement{100, 80, 1380, 800});
  service.startTracking(
      [this](const WindowPlacement& placement) { settings->setWindowPlacement(placement); });
  window.show();
  // Restoring or showing may already have started a capture; firing it here means the next checks
  // see only the drag.
  if (timers.running(kCapture)) timers.fire(kCapture);

  // A drag is many moves; nothing is captured until they stop for the debounce time.
  window.setGeometry(150, 90, 1280, 720);
  // Two moves inside the debounce: only the last frame is captured, 1000x700 at (200, 100), which
  // is the edges 200, 100, 1200, 800.
  window.setGeometry(200, 100, 1000, 700);
  EXPECT_TRUE(timers.running(kCapture));
  EXPECT_NE(settings->state().window(), (WindowPlacement{200, 100, 1200, 800, false}));
  settle();
  EXPECT_EQ(settings->state().window(), (WindowPlacement{200, 100, 1200, 800, false}));

  // Maximised or full screen, the saved frame stays the normal one.
  window.showMaximized();
  ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
  // Waits until the platform has really enlarged the window, so the capture sees the maximised
  // geometry.
  EXPECT_TRUE(test::waitUntil([&] { return window.geometry() != QRect(200, 100, 1000, 700); }));
  settle();
  // The saved edges stay those of the normal frame; only the maximised flag changes.
  EXPECT_EQ(settings->state().window(), (WindowPlacement{200, 100, 1200, 800, true}));
  window.showFullScreen();
  ASSERT_TRUE(test::waitUntil([&] { return window.isFullScreen(); }));
  settle();
  // Full screen also keeps the normal frame's right edge, 200 + 1000 = 1200.
  EXPECT_EQ(settings->state().window()->right, 1200);
  EXPECT_EQ(service.lastNormalFrame(), (WindowRect{200, 100, 1200, 800}));
  EXPECT_TRUE(windowLog().isEmpty()) << windowLog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowPlacementServiceTest, MaximiseThenCloseWritesTheNormalFrameAndTheNextStartReopensIt) {
  openSettings();
  {
    ProbeWindow window;
    WindowPlacementService service(window, options());
    // Nothing saved, so the window starts centred; setGeometry below gives the normal frame
    // 1000x700 at (300, 200).
    service.restore(std::nullopt);
    service.startTracking(
        [this](const WindowPlacement& placement) { settings->setWindowPlacement(placement); });
    service.enableFlushOnClose([this] { return settings->flush(); });
    window.show();
    window.setGeometry(300, 200, 1000, 700);
    settle();
    window.showMaximized();
    ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
    // Closed before the debounce of the maximise ran: the close captures by itself.
    ASSERT_TRUE(test::waitUntil([&] { return timers.running(kCapture); }));
    // false because the service holds back the first close event while it captures and flushes;
    // the real close comes later.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible()) << "hidden at once";
    EXPECT_FALSE(timers.running(kCapture)) << "the close cancels the pending capture";
    ASSERT_TRUE(test::waitUntil([&] { return window.closes == 1; })) << window.closes;
    EXPECT_FALSE(timers.running(kLimit));
  }
  const QByteArray written = settingsFile();
  // The file stores position and size, not right and bottom, and keeps the maximised flag.
  EXPECT_TRUE(written.contains("\"x\": 300")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"w\": 1000")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"maximized\": true")) << written.toStdString();

  // The next start: the store reads the file back, the window opens on that frame, maximised.
  openSettings();
  // Read back as edges: 300 + 1000 = 1300 and 200 + 700 = 900.
  ASSERT_EQ(store->latest().window(), (WindowPlacement{300, 200, 1300, 900, true}));
  ProbeWindow window;
  WindowPlacementService service(window, options());
  service.restore(store->latest().window());
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
  // The maximised window still remembers the normal frame it will return to.
  EXPECT_EQ(service.lastNormalFrame(), (WindowRect{300, 200, 1300, 900}));
  EXPECT_TRUE(windowLog().isEmpty()) << windowLog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowPlacementServiceTest, AHangingFlushStillClosesAfterTheLimitAndRepeatedClosesAreIgnored) {
  Gate gate;
  int flushes = 0;
  std::vector<WindowPlacement> captured;
  ProbeWindow window;
  WindowPlacementService service(window, options());
  service.restore(WindowPlacement{100, 80, 1380, 800});
  service.startTracking([&](const WindowPlacement& placement) { captured.push_back(placement); });
  // The flush counts its runs and then hangs on the gate until the test opens it.
  service.enableFlushOnClose([&]() -> QCoro::Task<void> {
    ++flushes;
    co_await gate.wait();
  });
  window.show();
  if (timers.running(kCapture)) timers.fire(kCapture);
  captured.clear();
  window.setGeometry(120, 90, 1280, 720);

  // Three close requests, the last a raw close event like one from the window manager; each is
  // refused, and only the first starts a flush.
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(window.close());
  QCloseEvent fromTheWindowManager;
  QCoreApplication::sendEvent(&window, &fromTheWindowManager);
  // The event is left ignored, so the window does not close while the flush runs.
  EXPECT_FALSE(fromTheWindowManager.isAccepted());
  EXPECT_EQ(flushes, 1);
  // 1280x720 at (120, 90) is the edges 120, 90, 1400, 810; the close captures it without waiting
  // for a debounce.
  EXPECT_EQ(captured, (std::vector<WindowPlacement>{{120, 90, 1400, 810, false}}))
      << "captured before the flush";
  test::pumpEvents(std::chrono::milliseconds(20));
  EXPECT_EQ(window.closes, 0) << "held while the flush runs";

  // Firing the 2000 ms limit gives up on the flush, logs the timeout and lets the real close
  // through.
  ASSERT_TRUE(timers.fire(kLimit));
  ASSERT_TRUE(test::waitUntil([&] { return window.closes == 1; })) << window.closes;
  EXPECT_EQ(windowLog(), QStringList{QStringLiteral("[窗口] 退出前落盘失败: 等待超过 2000ms")});
  gate.open();  // the flush ends late; nothing happens any more
  test::pumpEvents(std::chrono::milliseconds(20));
  // The flush ending late neither closes the window again nor writes another log line.
  EXPECT_EQ(window.closes, 1);
  EXPECT_EQ(windowLog().size(), 1);
}

TEST_F(WindowPlacementServiceTest, AFailedFlushIsLoggedAndTheWindowCloses) {
  ProbeWindow window;
  WindowPlacementService service(window, options());
  service.enableFlushOnClose([]() -> QCoro::Task<void> {
    // The co_await makes the lambda a coroutine, so the throw ends the flush task with an error
    // instead of escaping the call.
    co_await std::suspend_never{};
    throw std::runtime_error("disk full");
  });
  window.show();
  window.close();
  ASSERT_TRUE(test::waitUntil([&] { return window.closes == 1; })) << window.closes;
  // The exception's message is logged and the window still closes.
  EXPECT_EQ(windowLog(), QStringList{QStringLiteral("[窗口] 退出前落盘失败: disk full")});
}

TEST_F(WindowPlacementServiceTest, ACloseGuardThatRefusesKeepsTheWindowAsItIs) {
  bool allow = false;
  int asked = 0;
  int flushes = 0;
  ProbeWindow window;
  WindowPlacementService service(window, options());
  service.enableFlushOnClose([&]() -> QCoro::Task<void> {
    ++flushes;
    co_return;
  });
  // Asked on each close request; a false answer stops the close before any capture or flush.
  service.setCloseGuard([&] {
    ++asked;
    return allow;
  });
  window.show();
  window.setGeometry(200, 100, 1000, 700);

  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(timers.running(kCapture)) << "a refused close leaves tracking alone";
  EXPECT_FALSE(service.closing());
  test::pumpEvents(std::chrono::milliseconds(20));
  EXPECT_EQ(flushes, 0);
  EXPECT_EQ(window.closes, 0);

  // Once the guard agrees, the close runs its whole sequence.
  allow = true;
  // Still false: the allowed request starts the close sequence, and the real close event that
  // follows passes without asking the guard.
  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window.isVisible());
  ASSERT_TRUE(test::waitUntil([&] { return window.closes == 1; })) << window.closes;
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(asked, 2) << "the guard is asked once per close request, not for the real close";
}

TEST_F(WindowPlacementServiceTest, WithoutAFlushTheWindowClosesAtOnce) {
  ProbeWindow window;
  WindowPlacementService service(window, options());
  // Tracking runs but no flush is set, so nothing holds the close back.
  service.startTracking([](const WindowPlacement&) {});
  window.show();
  // true because the first close event goes straight through to the window.
  EXPECT_TRUE(window.close());
  EXPECT_EQ(window.closes, 1);
}

}  // namespace
}  // namespace orbel
