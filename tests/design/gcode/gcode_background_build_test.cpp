#include "design/gcode/gcode_background_build.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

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
  EXPECT_EQ(result.bytes, gcodeBytes(expected));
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
