#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace orbel {
namespace {

struct ToolRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

ToolRun runTool(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(ORBEL_GCODE_PROGRAM), args);
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

const QString kFixture = QStringLiteral(ORBEL_DESIGN_FIXTURES "/rectangle.orbel");

// The bytes a controller gets: the path comments, written in Chinese, are left out.
TEST(OrbelGcodeToolTest, WritesTheProgramOfADesign) {
  const QByteArray program =
      "; ===== RUVA Gcode =====\nG21\nG90\nG17\nM5\nG0 F2000\n\n"
      "; === Vector group 1 (F6000 S1000 loop 1 M4) ===\nM7\nM8\n"
      "M5\nG0 X40 Y35\nM4 S1000\nG1 F6000\n"
      "G1 X60 Y35\nG1 X60 Y45\nG1 X40 Y45\nG1 X40 Y35\nM5\n\nM9\nM9\n\n"
      "; --- End ---\nM5\nG0 X12.5 Y300\nM5\n";
  const ToolRun run = runTool({kFixture, "--park", "12.5,300", "--tolerance", "0.1"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, program);
  EXPECT_TRUE(run.err.isEmpty());

  QTemporaryDir dir;
  const QString out = dir.filePath("job.gcode");
  EXPECT_EQ(runTool({"-o", out, kFixture, "--park", "12.5,300"}).exitCode, 0);
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), program);
}

TEST(OrbelGcodeToolTest, RefusesBadInputOnStandardError) {
  QTemporaryDir dir;
  const QString broken = dir.filePath("broken.orbel");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"groups\": [");
  file.close();
  // A custom block with a character no controller may be sent.
  QFile fixture(kFixture);
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QString unsendable = dir.filePath("unsendable.orbel");
  QFile bad(unsendable);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(
      fixture.readAll().replace("\"loopCount\": 1", "\"loopCount\": 1, \"startGcode\": \"M3 S5 \u00b0\""));
  bad.close();
  struct Row {
    QStringList args;
    const char* message;
  };
  const std::vector<Row> rows = {
      {{}, "no design file given"},
      {{broken}, "not JSON"},
      {{dir.filePath("absent.orbel")}, "cannot read"},
      {{kFixture, "--park", "1"}, "--park wants two numbers"},
      {{kFixture, "--tolerance", "5"}, "--tolerance wants a number"},
      {{kFixture, "--tolerance"}, "needs a value"},
      {{kFixture, "--fast"}, "unknown option --fast"},
      {{kFixture, "-o", dir.filePath("missing/out.gcode")}, "cannot write"},
      {{unsendable}, "第 9 行"},
  };
  for (const Row& r : rows) {
    const ToolRun run = runTool(r.args);
    EXPECT_NE(run.exitCode, 0) << r.message;
    EXPECT_TRUE(run.out.isEmpty()) << r.message;
    EXPECT_TRUE(run.err.contains(r.message)) << r.message << ": " << run.err.toStdString();
  }
}

}  // namespace
}  // namespace orbel
