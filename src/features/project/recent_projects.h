#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace orbel {

// The short list of recently used project files, kept as UTF-8 lines in one file of the data
// folder. Reading never fails: a missing or unreadable list is empty.
class RecentProjects {
 public:
  static constexpr int kLimit = 8;

  // The list with `path` moved (or added) to the front, without repeats, at most kLimit long.
  static std::vector<QString> touched(std::vector<QString> list, const QString& path);
  static std::vector<QString> without(std::vector<QString> list, const QString& path);

  // The list in a file's bytes: trimmed non-empty UTF-8 lines, the first of each path, at most
  // kLimit of them.
  static std::vector<QString> parse(const QByteArray& bytes);
  static std::vector<QString> load(const QString& file);
  // Best effort: a list that cannot be written is only lost for the next run.
  static void store(const QString& file, const std::vector<QString>& list);
};

}  // namespace orbel
