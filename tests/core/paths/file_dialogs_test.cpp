/*
 * Tests the file-type filter and the pick and save helpers that route through a replaceable dialog
 * backend. A fake backend is installed globally, hands back a preset path or nothing, and records
 * the arguments each helper passed, so the test can check both the result and the request.
 */
#include "core/paths/file_dialogs.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace orbel {
namespace {

// The cases show the rules. The match ignores case. A leading dot alone (".nc") or a trailing dot
// ("job.") is not an extension, and a bare "nc" has none. With several dots, only the final part
// after the last dot counts, so "a.b.nc" passes.
TEST(FileDialogsTest, HasAllowedExtension) {
  const QStringList nc{QStringLiteral("nc")};
  struct Case {
    const char* name;
    bool allowed;
  };
  for (const Case& c :
       {Case{"job.nc", true}, Case{"JOB.NC", true}, Case{".nc", false}, Case{"job.", false},
        Case{"job", false}, Case{"job.gcode", false}, Case{"a.b.nc", true}, Case{"nc", false}}) {
    EXPECT_EQ(hasAllowedExtension(QString::fromUtf8(c.name), nc), c.allowed) << c.name;
  }
  EXPECT_TRUE(hasAllowedExtension(QStringLiteral("x.TAP"), kGcodeImportExtensions));
}

// Records every argument it receives and returns `answer` from both calls. When `answer` is empty,
// the helpers see a cancelled dialog.
class FakeDialogs : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> openFile(QStringList extensions) override {
    lastExtensions = extensions;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> saveFile(QString title, QStringList extensions,
                                               QString proposed) override {
    lastTitle = title;
    lastExtensions = extensions;
    lastProposed = proposed;
    co_return answer;
  }
  std::optional<QString> answer;
  QStringList lastExtensions;
  QString lastTitle, lastProposed;
};

TEST(FileDialogsTest, PickAndSaveGoThroughThePlatformDialogs) {
  FakeDialogs fake;
  // The backend is process-wide and points at a stack object, so it is cleared again before `fake`
  // goes out of scope.
  setFileDialogs(&fake);
  fake.answer = QStringLiteral("/home/u/drawings/part.dxf");
  const auto picked = test::runTask(pickSingleFile(kDxfExtensions));
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, (PickedFile{QStringLiteral("part.dxf"), QStringLiteral("/home/u/drawings/part.dxf")}));
  EXPECT_EQ(fake.lastExtensions, kDxfExtensions);

  fake.answer = QStringLiteral("/tmp/out.nc");
  EXPECT_EQ(test::runTask(saveFile(QStringLiteral("Save G-code"))), QStringLiteral("/tmp/out.nc"));
  // Given only a title, the save helper proposes "job.nc" and filters on the three G-code
  // extensions in this order.
  EXPECT_EQ(fake.lastProposed, QStringLiteral("job.nc"));
  EXPECT_EQ(fake.lastExtensions,
            (QStringList{QStringLiteral("nc"), QStringLiteral("gcode"), QStringLiteral("txt")}));

  fake.answer.reset();  // cancelled
  EXPECT_FALSE(test::runTask(pickSingleFile(kDxfExtensions)));
  EXPECT_FALSE(test::runTask(saveFile(QStringLiteral("t"))));
  setFileDialogs(nullptr);
}

}  // namespace
}  // namespace orbel
