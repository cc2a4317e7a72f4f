#include "design/gcode/gcode_background_build.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_build_job.h"
#include "design/gcode/gcode_builder.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/design_document.h"
#include "design/model/shape_element.h"
#include "support/test_support.h"

namespace orbel {
namespace {

TEST(GcodeBackgroundBuildTest, BytesAlwaysEndWithALineFeed) {
  struct Row {
    std::string text;
    QByteArray bytes;
  };
  const std::vector<Row> rows = {
      {"M5", "M5\n"}, {"M5\n", "M5\n"}, {"", "\n"}, {"; 路径", "; \xe8\xb7\xaf\xe5\xbe\x84\n"}};
  for (const Row& r : rows) {
    EXPECT_EQ(gcodeBytes(r.text), r.bytes);
    EXPECT_EQ(gcodeBytes(QString::fromStdString(r.text)), r.bytes);
  }
}

// What reaches a controller is printable ASCII only: other characters would be realtime commands
// to it (U+4E18 encodes bytes that include 0x98, U+6821 a feed hold "!" in its low byte).
TEST(GcodeBackgroundBuildTest, DeviceBytesCarryNoCharacterAControllerWouldMisread) {
  struct Row {
    std::string text;
    QByteArray bytes;
  };
  const std::vector<Row> rows = {
      {"G1 X1\nM5 ; off (ascii)", "G1 X1\nM5 ; off (ascii)\n"},
      {"G1 X1\n; --- 路径 1/1 ---\nG1 X2 (移动) Y3\nM5 ; 关 \n", "G1 X1\nG1 X2  Y3\nM5\n"},
      {"; 只有注释", "\n"},
      {"\n\nM5\n", "\n\nM5\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(gcodeDeviceBytes(r.text), r.bytes) << r.text;

  struct Refused {
    std::string text;
    int line;
    char32_t character;
  };
  const std::vector<Refused> refused = {
      {"G21\nM3 S100 \u00fc\nM5", 2, U'\u00fc'},
      {"G1 X1\tY2", 1, U'\t'},
      {"M5\n; ok\n(开) G1 X\u4e18", 3, U'\u4e18'},
  };
  for (const Refused& r : refused) {
    try {
      gcodeDeviceBytes(r.text);
      ADD_FAILURE() << "accepted: " << r.text;
    } catch (const GcodeBuildError& e) {
      EXPECT_EQ(e.refusal(), GcodeRefusal::unsendableLine) << r.text;
      EXPECT_EQ(e.lineNumber(), r.line) << r.text;
      EXPECT_EQ(e.line().offendingChar, r.character) << r.text;
    }
  }
}

TEST(GcodeBackgroundBuildTest, BuildsOnTheWorkerWithTheToleranceInForceAtTheStart) {
  const DesignDocument doc(
      {DesignGroup::newGroup(0, GroupType::vector)},
      {std::make_shared<ShapeElement>(ElementCommon{"c", 0, {50, 50}, 1, 2}, ShapeType::circle, 0, 0, 10)});
  CurveTolerance::setMm(0.2);
  const std::string expected = GcodeBuilder({500, 7}, QSizeF(300, 200)).build(doc);
  GcodeBuildJob job(gcodeBuildRunner()(doc, {500, 7}, QSizeF(300, 200)));
  CurveTolerance::setMm(CurveTolerance::kDefaultMm);

  const GcodeBuildResult result = test::runTask(job.result());
  EXPECT_TRUE(job.isDone());
  EXPECT_EQ(result.gcode.toStdString(), expected);
  EXPECT_EQ(result.bytes, gcodeDeviceBytes(expected));
  EXPECT_TRUE(result.gcode.endsWith("G0 X300 Y7\nM5"));  // the park move clamped into the area
  // Waiting again on a finished job gives the same result.
  EXPECT_EQ(test::runTask(job.result()), result);
}

TEST(GcodeBackgroundBuildTest, AJobReportsTheBuildsError) {
  auto failing = [] {
    throw std::runtime_error("out of memory");
    return GcodeBuildResult{};
  };
  GcodeBuildJob job(QtConcurrent::run(failing));
  EXPECT_THROW(test::runTask(job.result()), std::exception);
  EXPECT_TRUE(job.isDone());

  // A design whose custom block cannot go to a controller: the job gives the build's own error.
  const DesignGroup group = DesignGroup::newGroup(0, GroupType::vector);
  const DesignDocument bad(
      {group.copyWith(group.settings.copyWith({.startGcode = QStringLiteral("M3 S10 \u00b0")}))},
      {std::make_shared<ShapeElement>(ElementCommon{"c", 0, {50, 50}, 1, 1}, ShapeType::circle, 0, 0, 10)});
  GcodeBuildJob refused(gcodeBuildRunner()(bad, {0, 0}, std::nullopt));
  EXPECT_THROW(test::runTask(refused.result()), GcodeBuildError);

  // A replaced runner is what the application reaches, and a build that never delivers is not done.
  QPromise<GcodeBuildResult> promise;
  const GcodeBuildRunner saved = gcodeBuildRunner();
  gcodeBuildRunner() = [&promise](const DesignDocument&, Point, std::optional<QSizeF>) {
    return promise.future();
  };
  GcodeBuildJob pending(gcodeBuildRunner()(DesignDocument(), {0, 0}, std::nullopt));
  gcodeBuildRunner() = saved;
  EXPECT_FALSE(pending.isDone());
  promise.start();
  promise.addResult(GcodeBuildResult{"M5\n", "M5"});
  promise.finish();
  EXPECT_TRUE(pending.isDone());
  EXPECT_EQ(test::runTask(pending.result()).gcode, "M5");
}

}  // namespace
}  // namespace orbel
