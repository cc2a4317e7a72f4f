#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orbel {

// The file operations of the settings store, behind an interface so tests can fail, delay or
// interrupt a write at any step. Failures throw std::runtime_error whose text is logged.
class SettingsFileSystem {
 public:
  virtual ~SettingsFileSystem() = default;
  // The whole file, or nothing when it does not exist.
  virtual std::optional<QByteArray> read(const QString& path) = 0;
  // Creates the folder with any missing parents.
  virtual void makeDirs(const QString& dir) = 0;
  // Writes the file whole and flushes it to disk before completing.
  virtual QCoro::Task<void> write(QString path, QByteArray data) = 0;
  // Moves `from` over `to` in one step, replacing it.
  virtual void replace(const QString& from, const QString& to) = 0;
  // Removes the file if it exists; never throws.
  virtual void removeQuietly(const QString& path) = 0;
  // Whether a file or folder of that name exists.
  virtual bool exists(const QString& path) = 0;
  // Removes the file, or the folder with everything in it; nothing there is no failure.
  virtual void removeAll(const QString& path) = 0;
};

// The local disk. Writes complete before the task is first awaited: one thread, no overlap.
class LocalSettingsFileSystem : public SettingsFileSystem {
 public:
  std::optional<QByteArray> read(const QString& path) override;
  void makeDirs(const QString& dir) override;
  QCoro::Task<void> write(QString path, QByteArray data) override;
  void replace(const QString& from, const QString& to) override;
  void removeQuietly(const QString& path) override;
  bool exists(const QString& path) override;
  void removeAll(const QString& path) override;
};

}  // namespace orbel
