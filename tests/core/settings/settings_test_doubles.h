#pragma once

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/async/one_shot_timer.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_file_system.h"
#include "support/test_support.h"

namespace orbel::test {

// A write timer the test fires by hand. The state lives in a shared record so the test keeps
// seeing it after the store has taken the timer.
class ManualWriteTimer : public OneShotTimer {
 public:
  struct Record {
    bool active = false;
    std::chrono::milliseconds delay{0};
    int starts = 0;
    std::function<void()> callback;
  };

  explicit ManualWriteTimer(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
    record_->active = true;
    record_->delay = delay;
    record_->callback = std::move(onTimeout);
    ++record_->starts;
  }
  void stop() override { record_->active = false; }
  bool isActive() const override { return record_->active; }

 private:
  std::shared_ptr<Record> record_;
};

// Fires the timer as the event loop would when the delay has passed.
inline void expire(ManualWriteTimer::Record& timer) {
  ASSERT_TRUE(timer.active);
  timer.active = false;
  auto callback = timer.callback;
  callback();
}

// Holds writes until the test opens it (once per held write).
class WriteGate : public QObject {
  Q_OBJECT
 public:
  void open() { Q_EMIT opened(); }
 Q_SIGNALS:
  void opened();
};

// The real disk with hooks: it counts writes, can fail a step or hold a write open until the
// test releases it.
class HookedFileSystem : public SettingsFileSystem {
 public:
  struct Record {
    int writes = 0;  // temporary files written
    int replaces = 0;
    QStringList events;          // "write <name>", "replace <name>", "remove <name>"
    bool failRead = false;       // the read throws
    bool failWrite = false;      // the write throws before touching the disk
    bool failReplace = false;    // the rename throws
    bool failRemoveAll = false;  // removing a tree throws
    bool holdWrites = false;     // each write waits for gate.open()
    WriteGate gate;
    std::function<void(const QString& from, const QString& to)> beforeReplace;  // after the write
  };

  explicit HookedFileSystem(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  std::optional<QByteArray> read(const QString& path) override {
    if (record_->failRead) throw std::runtime_error("access denied");
    return disk_.read(path);
  }
  void makeDirs(const QString& dir) override { disk_.makeDirs(dir); }
  QCoro::Task<void> write(QString path, QByteArray data) override {
    record_->events << QStringLiteral("write ") + QFileInfo(path).fileName();
    if (record_->holdWrites) co_await qCoro(&record_->gate, &WriteGate::opened);
    if (record_->failWrite) throw std::runtime_error("disk full");
    co_await disk_.write(path, data);
    ++record_->writes;
    record_->events << QStringLiteral("written ") + QFileInfo(path).fileName();
  }
  void replace(const QString& from, const QString& to) override {
    if (record_->beforeReplace) record_->beforeReplace(from, to);
    if (record_->failReplace) throw std::runtime_error("rename refused");
    disk_.replace(from, to);
    ++record_->replaces;
    record_->events << QStringLiteral("replace ") + QFileInfo(to).fileName();
  }
  void removeQuietly(const QString& path) override {
    record_->events << QStringLiteral("remove ") + QFileInfo(path).fileName();
    disk_.removeQuietly(path);
  }
  bool exists(const QString& path) override { return disk_.exists(path); }
  void removeAll(const QString& path) override {
    if (record_->failRemoveAll) throw std::runtime_error("remove refused");
    disk_.removeAll(path);
  }

 private:
  std::shared_ptr<Record> record_;
  LocalSettingsFileSystem disk_;
};

// A temporary data folder and a log in it, read back as messages (banner left out).
class LogCapture {
 public:
  LogCapture() {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir_.path());
  }
  ~LogCapture() { AppLogger::instance().resetForTesting(); }
  QStringList messages() const {
    QStringList out;
    const QStringList lines = readLines(logDir_.filePath(QStringLiteral("logs/ruva.log")));
    for (qsizetype i = 1; i < lines.size(); ++i)
      out << lines[i].mid(lines[i].indexOf(QStringLiteral("] [")) + 2);
    return out;
  }

 private:
  QTemporaryDir logDir_;
};

}  // namespace orbel::test
