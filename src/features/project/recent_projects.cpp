/*
 * Pure operations on the recent list, plus loading and storing it as newline-separated UTF-8.
 * Entries are absolute paths, newest first, with at most kLimit of them. store writes through
 * QSaveFile, so an existing list is replaced only when the commit succeeds.
 */
#include "features/project/recent_projects.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace orbel {

// Example: touching b in [a, b, c] gives [b, a, c]. With eight entries, touching a new path drops
// the last one.
std::vector<QString> RecentProjects::touched(std::vector<QString> list, const QString& path) {
  list = without(std::move(list), path);
  list.insert(list.begin(), QFileInfo(path).absoluteFilePath());
  if (list.size() > static_cast<size_t>(kLimit)) list.resize(kLimit);
  return list;
}

std::vector<QString> RecentProjects::without(std::vector<QString> list, const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // The paths are compared as exact, case-sensitive strings after making the argument absolute.
  std::erase_if(list, [&](const QString& p) { return p == absolute; });
  return list;
}

std::vector<QString> RecentProjects::load(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  // A list of eight paths is a few kilobytes; more is not a list this program wrote.
  return parse(in.read(64 * 1024));
}

std::vector<QString> RecentProjects::parse(const QByteArray& bytes) {
  std::vector<QString> list;
  for (const QByteArray& line : bytes.split('\n')) {
    const QString path = QString::fromUtf8(line).trimmed();
    if (path.isEmpty() || std::find(list.begin(), list.end(), path) != list.end()) continue;
    list.push_back(path);
    if (list.size() == static_cast<size_t>(kLimit)) break;
  }
  return list;
}

void RecentProjects::store(const QString& file, const std::vector<QString>& list) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return;
  for (const QString& path : list) out.write(QByteArray(path.toUtf8() + '\n'));
  out.commit();
}

}  // namespace orbel
