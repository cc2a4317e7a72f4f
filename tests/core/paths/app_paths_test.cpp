/*
 * Checks AppPaths. dataDir may only be called after init, and init picks APPDATA/RUVA/Orbel when
 * APPDATA is set and non-empty, otherwise platformDataDir. Each case resets AppPaths before
 * initialising it again.
 */
#include "core/paths/app_paths.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/test_support.h"

namespace orbel {
namespace {

// Calling dataDir before init is reported as a std::logic_error with a fixed text.
TEST(AppPathsTest, DataDirBeforeInitIsAProgrammingError) {
  AppPaths::resetForTesting();
  try {
    AppPaths::dataDir();
    FAIL() << "expected a state error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "AppPaths 尚未初始化：先 await AppPaths.init()");
  }
}

TEST(AppPathsTest, AppDataWinsWhenSetAndNotEmpty) {
  struct Case {
    std::optional<QByteArray> appData;
    bool usesAppData;
  };
  for (const Case& c :
       {Case{QByteArray("/tmp/roaming"), true}, Case{QByteArray(""), false}, Case{std::nullopt, false}}) {
    SCOPED_TRACE(c.appData ? c.appData->constData() : "(unset)");
    test::ScopedEnv env("APPDATA", c.appData);
    AppPaths::resetForTesting();
    // init returns the folder it chose, and dataDir must then return the same folder.
    const QString dir = AppPaths::init();
    EXPECT_EQ(AppPaths::dataDir(), dir);
    if (c.usesAppData) {
      EXPECT_EQ(dir, QStringLiteral("/tmp/roaming/RUVA/Orbel"));
    } else {
      EXPECT_EQ(dir, AppPaths::platformDataDir());
      EXPECT_FALSE(dir.isEmpty());
    }
  }
  AppPaths::resetForTesting();
}

// Only on Linux: the platform folder must lie under XDG_DATA_HOME when it is set. Elsewhere the
// test body is empty.
TEST(AppPathsTest, LinuxDataDirFollowsXdg) {
#ifdef Q_OS_LINUX
  QTemporaryDir xdg;
  test::ScopedEnv env("XDG_DATA_HOME", xdg.path().toUtf8());
  EXPECT_TRUE(AppPaths::platformDataDir().startsWith(xdg.path()));
#endif
}

}  // namespace
}  // namespace orbel
