/*
 * Exercises SettingsStore through a fixture that hands it a HookedFileSystem and a
 * ManualWriteTimer built around shared records, so the test can still count writes, read the event
 * trail, hold or fail a disk step and fire the write delay by hand after the store owns them. The
 * tests cover the first read and the rewrite of a legacy file, the delayed write that merges
 * saves, a flush racing a write already in flight, and failures and crashes during the
 * temporary-file-then-rename write. They also cover a store with no file location. Results are
 * checked on the real disk in a temporary folder and in the captured log.
 */
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include "core/paths/app_paths.h"
#include "core/settings/settings_json.h"
#include "settings_test_doubles.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;
using test::HookedFileSystem;
using test::ManualWriteTimer;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The file sits one folder below the temporary directory, so data/ has to be created before the
  // first write; writeFile does that by hand.
  QString path() const { return dir.filePath(QStringLiteral("data/settings.json")); }

  // Both doubles share the fixture's records, so counters, hooks and the stored timer callback
  // stay reachable after ownership passes to the store; std::nullopt opens a store with no file
  // location.
  std::unique_ptr<SettingsStore> open(std::optional<QString> at) {
    return test::runTask(SettingsStore::openAt(std::move(at), {std::make_unique<HookedFileSystem>(files),
                                                               std::make_unique<ManualWriteTimer>(timer)}));
  }
  std::unique_ptr<SettingsStore> open() { return open(path()); }

  void writeFile(const QByteArray& text) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // A missing or unopenable file reads as an empty array, so comparing with earlier content also
  // catches a deleted file.
  QByteArray fileText() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Decodes the current disk content with the same decoder the store uses, so tests compare whole
  // states rather than text.
  SettingsState onDisk() const { return SettingsJson::decodeFile(fileText(), path()); }

  QTemporaryDir dir;
  // LogCapture points the application logger at its own folder, so each test starts with an empty
  // message list.
  test::LogCapture log;
  std::shared_ptr<ManualWriteTimer::Record> timer = std::make_shared<ManualWriteTimer::Record>();
  std::shared_ptr<HookedFileSystem::Record> files = std::make_shared<HookedFileSystem::Record>();
  const SettingsState dark = SettingsState().copyWith({.themeMode = ThemeMode::dark});
  // pinned differs from dark in one field only, so finding pinned on disk proves the later save
  // won.
  const SettingsState pinned = dark.copyWith({.toolStripPinned = true});
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsSilently) {
  auto store = open();
  EXPECT_EQ(store->latest(), SettingsState());
  EXPECT_EQ(store->filePath(), path());
  EXPECT_TRUE(log.messages().isEmpty());
  EXPECT_FALSE(QFile::exists(path()));  // opening writes nothing
}

TEST_F(SettingsStoreTest, ReadsTheFileAndLogsItsPath) {
  writeFile(SettingsJson::encode(pinned));
  auto store = open();
  EXPECT_EQ(store->latest(), pinned);
  // Exactly one line is logged: the informational read message followed by the full path.
  EXPECT_EQ(log.messages(), QStringList{QStringLiteral("[INFO] [设置] 已读取 ") + path()});
}

TEST_F(SettingsStoreTest, VersionOneFileIsMigratedAndRewrittenInTheCurrentFormat) {
  // No schemaVersion and the older logLevel/logEnabled keys; logLevel debug must become
  // verboseLogging true, and obsolete is an unknown key.
  writeFile(R"({"logLevel": "debug", "logEnabled": false, "themeMode": "dark", "obsolete": 1})");
  auto store = open();
  EXPECT_TRUE(store->latest().verboseLogging());
  EXPECT_EQ(store->latest().themeMode(), ThemeMode::dark);
  test::runTask(store->flush());
  // ordered_json keeps keys in file order, so begin() shows which key the encoder writes first.
  const auto json = nlohmann::ordered_json::parse(fileText().toStdString());
  EXPECT_EQ(json.begin().key(), "schemaVersion");
  EXPECT_EQ(json["schemaVersion"], 2);
  EXPECT_FALSE(json.contains("logLevel"));
  EXPECT_FALSE(json.contains("logEnabled"));
  EXPECT_FALSE(json.contains("obsolete"));
  EXPECT_EQ(json["verboseLogging"], true);
}

TEST_F(SettingsStoreTest, TwoSavesInTheQuietPeriodGiveOneWriteOfTheSecond) {
  auto store = open();
  store->save(dark);
  store->save(pinned);
  EXPECT_EQ(timer->starts, 2);  // each save restarts the period
  EXPECT_EQ(timer->delay, 300s);
  EXPECT_TRUE(store->hasPendingWrite());
  // No disk work happens before the timer fires, yet latest() already reports the second save.
  EXPECT_EQ(files->writes, 0);
  EXPECT_EQ(store->latest(), pinned);

  // expire asserts the timer is active, clears it and runs the stored callback, as the event loop
  // would.
  test::expire(*timer);
  EXPECT_EQ(files->writes, 1);
  EXPECT_EQ(onDisk(), pinned);
  EXPECT_FALSE(store->hasPendingWrite());
  // The temporary file is renamed over settings.json, so none is left after a successful write.
  EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));
  EXPECT_EQ(files->events, (QStringList{QStringLiteral("write settings.json.tmp"),
                                        QStringLiteral("written settings.json.tmp"),
                                        QStringLiteral("replace settings.json")}));
}

TEST_F(SettingsStoreTest, FlushWritesAtOnceAndCancelsThePendingWrite) {
  auto store = open();
  test::runTask(store->flush());  // even with nothing changed
  EXPECT_EQ(files->writes, 1);
  // With nothing saved, the flush writes the defaults, creating data/ and the file.
  EXPECT_EQ(onDisk(), SettingsState());

  store->save(dark);
  test::runTask(store->flush());
  EXPECT_EQ(files->writes, 2);
  EXPECT_EQ(onDisk(), dark);
  EXPECT_FALSE(store->hasPendingWrite());
}

TEST_F(SettingsStoreTest, AFlushDuringATimedWriteWaitsForItAndWritesTheNewest) {
  auto store = open();
  // Each write now logs its "write" event and then waits for one emission of the gate; one
  // gate.open() releases only the write waiting at that moment.
  files->holdWrites = true;
  store->save(dark);
  test::expire(*timer);  // the timed write starts and is held in its write
  store->save(pinned);
  bool flushed = false;
  auto flushing = [&]() -> QCoro::Task<void> {
    co_await store->flush();
    flushed = true;
  };
  auto running = flushing();
  // The flush has taken over the pending timed write for pinned, so nothing is scheduled any more.
  EXPECT_FALSE(store->hasPendingWrite());
  EXPECT_EQ(files->events, QStringList{QStringLiteral("write settings.json.tmp")});  // no second writer yet

  files->gate.open();  // the timed write completes, then the flush takes its turn
  // Four events: the timed write's write, written and replace, then the flush's own write, now
  // held at the gate.
  ASSERT_TRUE(test::waitUntil([&] { return files->events.size() == 4; }));
  EXPECT_FALSE(flushed);
  // Until the flush's write is released, the disk holds the timed write's dark.
  EXPECT_EQ(onDisk(), dark);
  files->gate.open();
  ASSERT_TRUE(test::waitUntil([&] { return flushed; }));
  EXPECT_EQ(
      files->events,
      (QStringList{QStringLiteral("write settings.json.tmp"), QStringLiteral("written settings.json.tmp"),
                   QStringLiteral("replace settings.json"), QStringLiteral("write settings.json.tmp"),
                   QStringLiteral("written settings.json.tmp"), QStringLiteral("replace settings.json")}));
  EXPECT_EQ(onDisk(), pinned);
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileAndTheNextWriteRetries) {
  auto store = open();
  store->save(dark);
  test::runTask(store->flush());
  const QByteArray before = fileText();

  // Pass one fails the temporary-file write; pass two writes the temporary file in full and then
  // fails the rename.
  for (bool failReplace : {false, true}) {
    files->failWrite = !failReplace;
    files->failReplace = failReplace;
    store->save(pinned);
    test::runTask(store->flush());  // completes; the failure is only logged
    // Both times the old file is untouched and no temporary file remains, while the store keeps
    // the unsaved state in memory.
    EXPECT_EQ(fileText(), before);
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));
    EXPECT_EQ(store->latest(), pinned);
  }
  // The two warnings carry the exception messages thrown by HookedFileSystem.
  EXPECT_EQ(log.messages().filter(QStringLiteral("[WARN] [设置] 写入失败: ")),
            (QStringList{QStringLiteral("[WARN] [设置] 写入失败: disk full"),
                         QStringLiteral("[WARN] [设置] 写入失败: rename refused")}));
  // After this, the next timed write succeeds and writes the newest state.
  files->failReplace = false;
  store->save(pinned.copyWith({.verboseLogging = true}));
  test::expire(*timer);
  EXPECT_EQ(onDisk(), pinned.copyWith({.verboseLogging = true}));
}

// A real process that dies while it writes: either right after the temporary file is complete,
// or with the temporary file torn in half. The settings file is the old one whole, and the next
// start reads it.
TEST_F(SettingsStoreTest, AProcessKilledWhileWritingNeverLeavesATruncatedFile) {
  // The fast style forks the child from the running test, so it inherits the hook and writes into
  // the same folder the parent then inspects.
  GTEST_FLAG_SET(death_test_style, "fast");
  {
    auto store = open();
    store->save(dark);
    test::runTask(store->flush());
  }
  const QByteArray before = fileText();
  const QString temporary = path() + QStringLiteral(".tmp");

  for (bool tearTemporary : {false, true}) {
    // Runs inside replace after the temporary file is complete and before the rename; halving the
    // file makes it a torn write.
    files->beforeReplace = [tearTemporary](const QString& from, const QString&) {
      if (tearTemporary) QFile::resize(from, QFileInfo(from).size() / 2);
      std::_Exit(9);  // no clean-up, no rename: as if killed here
    };
    EXPECT_EXIT(
        {
          auto store = open();
          store->save(pinned);
          test::runTask(store->flush());
        },
        ::testing::ExitedWithCode(9), "");
    // Cleared before the parent writes anything itself; otherwise the hook would end the test
    // process.
    files->beforeReplace = nullptr;
    EXPECT_EQ(fileText(), before) << tearTemporary;
    ASSERT_TRUE(QFile::exists(temporary));  // the child did get as far as the temporary file
    // Reopening ignores the leftover temporary file and reads the old settings.
    EXPECT_EQ(open()->latest(), dark);
    if (!tearTemporary) {
      QFile tmp(temporary);
      ASSERT_TRUE(tmp.open(QIODevice::ReadOnly));
      // Untorn, the temporary file holds the full new state, so the child died between the write
      // and the rename.
      EXPECT_EQ(SettingsJson::decodeFile(tmp.readAll(), temporary), pinned);
    }
  }
  // A stale temporary file is simply overwritten by the next write.
  auto store = open();
  store->save(pinned);
  test::runTask(store->flush());
  EXPECT_EQ(onDisk(), pinned);
  EXPECT_FALSE(QFile::exists(temporary));
}

TEST_F(SettingsStoreTest, WithoutAFileLocationNothingIsWritten) {
  auto store = open(std::nullopt);
  EXPECT_EQ(store->latest(), SettingsState());
  store->save(dark);
  // expire asserts the timer is active, so a timed write is still scheduled without a location,
  // yet neither it nor the flush reaches the file system.
  test::expire(*timer);
  test::runTask(store->flush());
  EXPECT_EQ(files->events, QStringList());
  EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(SettingsStoreTest, OpenUsesTheDataDirectoryAndCreatesItOnWrite) {
  // The data directory comes from APPDATA, pointed here at the temporary folder before
  // AppPaths::init.
  test::ScopedEnv env("APPDATA", dir.path().toUtf8());
  AppPaths::init();
  // No file system double is passed this time, yet the flush below creates the file, so this store
  // writes to the real disk.
  auto store = test::runTask(SettingsStore::open({nullptr, std::make_unique<ManualWriteTimer>(timer)}));
  const QString expected = dir.filePath(QStringLiteral("RUVA/Orbel/settings.json"));
  EXPECT_EQ(store->filePath(), expected);
  // The folders under the temporary directory first appear with this write.
  test::runTask(store->flush());
  EXPECT_TRUE(QFile::exists(expected));
  // After resetForTesting, defaultFilePath is checked only against platformDataDir, whatever that
  // resolves to.
  AppPaths::resetForTesting();
  EXPECT_EQ(SettingsStore::defaultFilePath(),
            QDir(AppPaths::platformDataDir()).filePath(QStringLiteral("settings.json")));
}

}  // namespace
}  // namespace orbel
