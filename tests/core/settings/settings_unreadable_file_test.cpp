// A settings file the program cannot read is never lost: the holder starts on the defaults, the
// file is moved aside, and the window is told once where it went.
#include <gtest/gtest.h>

#include <QFile>
#include <random>

#include "core/settings/settings_cubit.h"
#include "core/settings/settings_json.h"
#include "design/geometry/curve_tolerance.h"
#include "settings_test_doubles.h"

namespace orbel {
namespace {

using test::HookedFileSystem;
using test::ManualWriteTimer;

// Repeats open levels times, puts inner in the middle, then repeats close levels times:
// nested("{\"a\":", "}", 2, "1") gives {"a":{"a":1}}. The reservation allows six bytes a level,
// the size of the object case's open and close pieces together.
QByteArray nested(const char* open, const char* close, int levels, const char* inner = "") {
  QByteArray text;
  text.reserve(levels * 6 + 16);
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

QByteArray randomBytes(int size) {
  // Fixed seed, so the same 4096 bytes are produced on every run.
  std::mt19937 random(32);
  QByteArray bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Truncate matters because each row and each run rewrites the same path.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class SettingsUnreadableFileTest : public ::testing::Test {
 protected:
  // Restores the process-wide curve tolerance to its default after each test.
  void TearDown() override { CurveTolerance::setMm(CurveTolerance::kDefaultMm); }

  QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
  // aside(0) is settings.json.unreadable; aside(2) is settings.json.unreadable.2.
  QString aside(int generation = 0) const {
    return path() + QStringLiteral(".unreadable") +
           (generation == 0 ? QString() : QLatin1Char('.') + QString::number(generation));
  }
  std::unique_ptr<SettingsStore> open() {
    return test::runTask(SettingsStore::openAt(
        path(), {std::make_unique<HookedFileSystem>(files), std::make_unique<ManualWriteTimer>(timer)}));
  }

  QTemporaryDir dir;
  test::LogCapture log;
  std::shared_ptr<ManualWriteTimer::Record> timer = std::make_shared<ManualWriteTimer::Record>();
  std::shared_ptr<HookedFileSystem::Record> files = std::make_shared<HookedFileSystem::Record>();
};

TEST_F(SettingsUnreadableFileTest, TheHolderStartsOnDefaultsKeepsTheFileAsideAndTellsOnce) {
  const QByteArray good = SettingsJson::encode(SettingsState().copyWith({.themeMode = ThemeMode::dark}));
  struct Row {
    const char* name;
    QByteArray bytes;        // the file's content
    bool directory = false;  // a folder of that name instead, holding one file
    bool failRead = false;   // the disk refuses the read
    const char* warning;     // the start of the read warning
  };
  // Shared prefix for the rows whose detailed message is not checked.
  const char* const broken = "[WARN] [设置] 读取失败，用默认值: ";
  // Every row should end the same way; only the first warning differs. The nesting rows go 100'000
  // levels deep, far past the depth named in their expected warning.
  const std::vector<Row> rows{
      {"deeply nested arrays", "{\"x\": " + nested("[", "]", 100'000) + "}", false, false,
       "[WARN] [设置] 读取失败，用默认值: nested deeper than 32 levels"},
      {"deeply nested objects", nested("{\"a\":", "}", 100'000, "1"), false, false,
       "[WARN] [设置] 读取失败，用默认值: nested deeper than 32 levels"},
      {"truncated", good.left(good.size() / 2), false, false, broken},
      {"random bytes", randomBytes(4096), false, false, broken},
      {"NaN and Infinity tokens", "{\"curveToleranceMm\": NaN, \"flowRateLimitKbps\": Infinity}", false,
       false, broken},
      {"an array", "[1, 2, 3]", false, false, "[WARN] [设置] 顶层不是对象，用默认值"},
      {"a directory", "inside", true, false, "[WARN] [设置] 读取失败，用默认值: cannot open "},
      {"a refused read", good, false, true, "[WARN] [设置] 读取失败，用默认值: access denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Recreating the folder gives each row an empty directory, since the previous row left a new
    // settings.json and an aside copy.
    ASSERT_TRUE(dir.remove() && QDir().mkpath(dir.path()));
    if (row.directory) {
      // settings.json becomes a folder holding kept.txt, so opening it for reading fails.
      ASSERT_TRUE(QDir().mkpath(path()));
      writeFile(QDir(path()).filePath(QStringLiteral("kept.txt")), row.bytes);
    } else {
      writeFile(path(), row.bytes);
    }
    // Set for the open only and cleared right after, so later reads in the row are not refused.
    files->failRead = row.failRead;
    // The log accumulates across rows, so only messages after this count are examined.
    const qsizetype logged = log.messages().size();

    auto store = open();
    SettingsCubit cubit(store->latest(), *store);
    files->failRead = false;
    EXPECT_EQ(cubit.state(), SettingsState());
    const QStringList messages = log.messages().mid(logged);
    // Exactly two new lines: the read warning, then the notice naming the aside path.
    ASSERT_EQ(messages.size(), 2) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(row.warning))) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("[WARN] [设置] 读不了的设置文件已移到 ") + aside());

    // The old file, whole, under the aside name; nothing left under the settings name.
    EXPECT_FALSE(QFileInfo::exists(path()));
    if (row.directory) {
      EXPECT_EQ(readFile(QDir(aside()).filePath(QStringLiteral("kept.txt"))), row.bytes);
    } else {
      EXPECT_EQ(readFile(aside()), row.bytes);
    }
    // The backup path is handed out once; the second call shows it has been taken.
    EXPECT_EQ(cubit.takeUnreadableSettingsBackup(), aside());
    EXPECT_EQ(cubit.takeUnreadableSettingsBackup(), std::nullopt);

    // The next write makes a new file and leaves the kept one alone.
    cubit.setThemeMode(ThemeMode::dark);
    test::runTask(cubit.flush());
    // Equal to good means the new state is the defaults plus dark, encoded byte for byte as
    // SettingsJson::encode does.
    EXPECT_EQ(readFile(path()), good);
    // Compared with true so the folder and file cases share one expectation.
    EXPECT_EQ(row.directory ? QFileInfo(aside()).isDir() : readFile(aside()) == row.bytes, true);
  }
}

TEST_F(SettingsUnreadableFileTest, TheThreeNewestUnreadableFilesAreKept) {
  // Each run writes a new broken file and opens it; the newest always takes the unnumbered name.
  for (int run = 1; run <= 5; ++run) {
    writeFile(path(), "broken " + QByteArray::number(run));
    auto store = open();
    EXPECT_EQ(store->unreadableBackup(), aside());
  }
  // After five runs the older copies have each moved up one number and runs 1 and 2 are gone,
  // leaving three.
  EXPECT_EQ(readFile(aside(0)), "broken 5");
  EXPECT_EQ(readFile(aside(1)), "broken 4");
  EXPECT_EQ(readFile(aside(2)), "broken 3");
  EXPECT_FALSE(QFileInfo::exists(aside(3)));
}

TEST_F(SettingsUnreadableFileTest, AReadableFileWithBadFieldsKeepsItsOtherValuesAndRaisesNoNotice) {
  // Valid JSON in which flowRateLimitKbps has the wrong type and parking and window do not decode;
  // only themeMode survives.
  writeFile(path(), R"({"themeMode": "dark", "flowRateLimitKbps": "fast", "parking": 7, "window": [[[1]]]})");
  auto store = open();
  SettingsCubit cubit(store->latest(), *store);
  // Bad fields fall back to their defaults without moving the file or raising a notice.
  EXPECT_EQ(cubit.state(), SettingsState().copyWith({.themeMode = ThemeMode::dark}));
  EXPECT_EQ(cubit.takeUnreadableSettingsBackup(), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(aside()));
}

TEST_F(SettingsUnreadableFileTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  struct Row {
    const char* name;
    bool failReplace;
    bool failRemoveAll;
  };
  // Row one refuses the rename and row two the tree removal, each only while the store opens.
  for (const Row& row : std::vector<Row>{{"rename refused", true, false}, {"removal refused", false, true}}) {
    SCOPED_TRACE(row.name);
    writeFile(path(), "{broken");
    files->failReplace = row.failReplace;
    files->failRemoveAll = row.failRemoveAll;
    auto store = open();
    // Cleared before the flush, so a write would now succeed: the unchanged file below comes from
    // the store declining to write.
    files->failReplace = false;
    files->failRemoveAll = false;
    SettingsCubit cubit(store->latest(), *store);
    EXPECT_TRUE(log.messages().last().startsWith(
        QStringLiteral("[WARN] [设置] 读不了的设置文件无法移开，本次运行不写设置文件: ")))
        << log.messages().last().toStdString();
    // When the move fails, the backup reported is the settings path itself.
    EXPECT_EQ(cubit.takeUnreadableSettingsBackup(), path());
    cubit.setThemeMode(ThemeMode::dark);
    test::runTask(cubit.flush());
    // The original bytes remain after a save and a flush.
    EXPECT_EQ(readFile(path()), "{broken");
  }
}

}  // namespace
}  // namespace orbel
