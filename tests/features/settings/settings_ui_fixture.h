#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "connection/device/grbl_profile_cache.h"
#include "core/async/one_shot_timer.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "design/model/document_cubit.h"
#include "features/device/connection_cubit.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

// Waits on the event loop (never a fixed sleep) until the condition holds, then checks it.
#define ORBEL_ASSERT_SOON(condition) \
  ASSERT_TRUE(::orbel::test::waitUntil([&] { return static_cast<bool>(condition); })) << #condition
#define ORBEL_EXPECT_SOON_EQ(actual, expected)                        \
  do {                                                                \
    ::orbel::test::waitUntil([&] { return (actual) == (expected); }); \
    EXPECT_EQ(actual, expected);                                      \
  } while (false)

namespace orbel::test {

// The document's re-bake timer, read by the test and never fired.
class RecordingTimer : public OneShotTimer {
 public:
  struct Record {
    bool active = false;
    std::chrono::milliseconds delay{0};
  };
  explicit RecordingTimer(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  void start(std::chrono::milliseconds delay, std::function<void()>) override {
    record_->active = true;
    record_->delay = delay;
  }
  void stop() override { record_->active = false; }
  bool isActive() const override { return record_->active; }

 private:
  std::shared_ptr<Record> record_;
};

// Real holders for a settings screen: a settings holder over a store that never writes, a
// connection holder without ports, a document whose re-bake timer the test reads, and a device
// profile cache in a temporary folder (empty: the work area falls back to 150 × 150 mm).
class SettingsUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogueInstaller::install(QStringLiteral("en"));
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    store = runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    ConnectionCubit::Options options;
    options.listPorts = [] { return QStringList(); };
    options.profileCache = &cache;
    connection = std::make_unique<ConnectionCubit>(std::move(options));
    DocumentCubit::Dependencies deps;
    deps.rebakeTimer = std::make_unique<RecordingTimer>(rebakeTimer);
    document = std::make_unique<DocumentCubit>(std::move(deps));
  }

  void TearDown() override {
    if (connection) runTask(connection->close());
    CatalogueInstaller::install(QStringLiteral("en"));
    AppLogger::instance().resetForTesting();
  }

  template <typename T = QWidget>
  static T* find(const QWidget& root, const char* objectName) {
    T* child = root.findChild<T*>(QString::fromLatin1(objectName));
    EXPECT_NE(child, nullptr) << objectName;
    return child;
  }

  // Replaces the field's text as a user would (select all, type) and submits it with Enter.
  static void typeAndSubmit(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  QTemporaryDir logDir;
  QTemporaryDir cacheDir;
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<ConnectionCubit> connection;
  std::shared_ptr<RecordingTimer::Record> rebakeTimer = std::make_shared<RecordingTimer::Record>();
  std::unique_ptr<DocumentCubit> document;
};

}  // namespace orbel::test
