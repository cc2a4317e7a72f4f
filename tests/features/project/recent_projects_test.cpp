/*
 * Tests RecentProjects: touched moves a path to the front without repeats and caps the list at
 * kLimit, without drops one path, and store and load round-trip a list through a text file, with
 * load skipping blank and repeated lines.
 */
#include "features/project/recent_projects.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace orbel {
namespace {

TEST(RecentProjects, TheNewestComesFirstWithoutRepeatsAndTheListStaysShort) {
  struct Row {
    std::vector<QString> list;
    QString touched;
    std::vector<QString> expected;
  };
  std::vector<QString> full;
  for (int i = 0; i < RecentProjects::kLimit; ++i) full.push_back(QStringLiteral("/p/%1.orbel").arg(i));
  std::vector<QString> fullAfter{"/p/new.orbel"};
  // The result expected after touching a new path on a full list is the new path first, then every
  // old entry but the oldest, so the length stays kLimit.
  fullAfter.insert(fullAfter.end(), full.begin(), full.end() - 1);
  const std::vector<Row> rows{
      {{}, "/p/a.orbel", {"/p/a.orbel"}},
      {{"/p/a.orbel", "/p/b.orbel"}, "/p/b.orbel", {"/p/b.orbel", "/p/a.orbel"}},
      {{"/p/a.orbel"}, "/p/a.orbel", {"/p/a.orbel"}},
      {full, "/p/new.orbel", fullAfter},
  };
  for (const Row& r : rows) EXPECT_EQ(RecentProjects::touched(r.list, r.touched), r.expected);
  EXPECT_EQ(RecentProjects::without({"/p/a.orbel", "/p/b.orbel"}, "/p/a.orbel"),
            std::vector<QString>{"/p/b.orbel"});
}

TEST(RecentProjects, SurvivesARestartAndIgnoresJunk) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sub/recent.txt"));
  EXPECT_TRUE(RecentProjects::load(file).empty());
  const std::vector<QString> list{"/p/ü 文字.orbel", "/p/b.orbel"};
  RecentProjects::store(file, list);
  EXPECT_EQ(RecentProjects::load(file), list);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file holds blank and whitespace-only lines, a repeat of /p/a.orbel and no final newline,
  // and load keeps the first of each path in file order.
  f.write("\n\n/p/a.orbel\n  \n/p/a.orbel\n/p/c.orbel");
  f.close();
  EXPECT_EQ(RecentProjects::load(file), (std::vector<QString>{"/p/a.orbel", "/p/c.orbel"}));
}

}  // namespace
}  // namespace orbel
