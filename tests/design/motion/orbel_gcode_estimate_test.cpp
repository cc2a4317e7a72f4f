/*
 * Runs the orbel-gcode tool as a child process and checks its --estimate output against
 * estimateJobTime computed in this process. runTool fixes the locale and collects the exit code
 * and both output streams. write puts fixtures in a temporary directory, and rounded matches the
 * three decimals the tool gives for seconds. The rows cover a G-code file with the maker defaults
 * and with a dumped settings listing, a design converted with a park position, and failures with
 * their exit codes and messages on standard error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "design/motion/job_time_estimator.h"
#include "design/motion/motion_profile.h"

// orbel-gcode --estimate: one JSON object on standard output for scripts, the reasons on standard
// error, and the same numbers the application's estimator gives.
namespace orbel {
namespace {

struct ToolRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

ToolRun runTool(const QStringList& args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A fixed C.UTF-8 locale keeps the tool's messages and number formatting off the host's language
  // settings, since the error test matches English text on standard error.
  env.remove(QStringLiteral("LANGUAGE"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(ORBEL_GCODE_PROGRAM), args);
  // A timeout after 120 s records a failure but still returns whatever output was gathered.
  EXPECT_TRUE(process.waitForFinished(120000));
  // A crashed tool reports -1, so it can never pass as exit code 0.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

// The QFile closes when it goes out of scope at the return, so the bytes are on disk before the
// tool reads the path.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Rounds to three decimals: 6.12349 → 6123.49 → 6123 → 6.123. The exact EXPECT_EQ below relies on
// the tool rounding the same way.
double rounded(double v) {
  return std::round(v * 1000) / 1000;
}

TEST(OrbelGcodeEstimateTest, PrintsTheEstimateOfAProgramAsJson) {
  QTemporaryDir dir;
  // Burn is 100 mm along X plus 40 mm along Y, which makes 140. Travel is the two rapids,
  // hypot(10,5) out and hypot(110,45) back. The burn bounds span 10..110 by 5..45, and the motion
  // bounds also include the origin.
  const QByteArray program = "G0 X10 Y5\nM4 S500\nG1 X110 F3000\nG1 Y45\nM5\nG0 X0 Y0\n";
  const QString gcode = write(dir, "job.nc", program);
  // As the engraver prints it, with the reply lines around it.
  const QByteArray listing = "$11=0.050\r\n$110=3000.000\r\n$120=200.000\r\n$121=200.000\r\nok\r\n";
  const QString dump = write(dir, "settings.txt", listing);

  struct Row {
    const char* name;
    QStringList args;
    MotionProfile profile;
  };
  const std::vector<Row> rows = {
      {"maker's defaults", {"--estimate", gcode}, MotionProfile::makerDefault()},
      {"the engraver's settings",
       {"--estimate", gcode, "--grbl-settings", dump},
       MotionProfile::fromListing(listing.toStdString())},
  };
  const double defaultSeconds = estimateJobTime(program.toStdString(), MotionProfile::makerDefault()).seconds;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ToolRun run = runTool(row.args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    ASSERT_TRUE(run.out.endsWith('\n'));
    const auto json = nlohmann::json::parse(run.out.toStdString());
    const JobEstimate expected = estimateJobTime(program.toStdString(), row.profile);
    EXPECT_EQ(json.at("seconds").get<double>(), rounded(expected.seconds));
    EXPECT_EQ(json.at("burnMm").get<double>(), 140);
    EXPECT_NEAR(json.at("travelMm").get<double>(), std::hypot(10, 5) + std::hypot(110, 45), 0.001);
    EXPECT_EQ(json.at("bounds").at("burn"),
              (nlohmann::json{{"minX", 10}, {"minY", 5}, {"maxX", 110}, {"maxY", 45}}));
    EXPECT_EQ(json.at("bounds").at("motion"),
              (nlohmann::json{{"minX", 0}, {"minY", 0}, {"maxX", 110}, {"maxY", 45}}));
    EXPECT_EQ(json.at("lines").get<int>(), 6);
    EXPECT_EQ(json.at("refusedLines").get<int>(), 0);
  }
  // The engraver's slower settings must show.
  EXPECT_GT(estimateJobTime(program.toStdString(), rows[1].profile).seconds, defaultSeconds * 1.2);
}

TEST(OrbelGcodeEstimateTest, EstimatesTheProgramADesignWouldSend) {
  QTemporaryDir dir;
  const QString design = QStringLiteral(ORBEL_DESIGN_FIXTURES "/rectangle.orbel");
  // The first run prints the design's G-code on standard output for the in-process estimate. The
  // second run uses the same --park and writes its JSON to a file through -o.
  const ToolRun built = runTool({design, "--park", "12.5,300"});
  ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
  const ToolRun run = runTool({"--estimate", design, "--park", "12.5,300", "-o", dir.filePath("e.json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QFile file(dir.filePath("e.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto json = nlohmann::json::parse(file.readAll().toStdString());
  const JobEstimate expected = estimateJobTime(built.out.toStdString(), MotionProfile::makerDefault());
  EXPECT_EQ(json.at("seconds").get<double>(), rounded(expected.seconds));
  // The burn bounds place the 20 × 10 mm rectangle at 40..60 by 35..45.
  EXPECT_EQ(json.at("burnMm").get<double>(), 60);  // the 20 × 10 mm rectangle
  EXPECT_EQ(json.at("bounds").at("burn"),
            (nlohmann::json{{"minX", 40}, {"minY", 35}, {"maxX", 60}, {"maxY", 45}}));
}

TEST(OrbelGcodeEstimateTest, SaysWhatIsWrongAndExitsWithItsStatus) {
  QTemporaryDir dir;
  const QString gcode = write(dir, "job.gcode", "G0 X10\nG1 X20\nG1 X30 F100\nG5 X1\n");
  // "ok" holds no $N=value pair, so the dump is rejected with exit code 1. Usage errors take code
  // 2.
  const QString empty = write(dir, "empty.txt", "ok\n");
  struct Row {
    const char* name;
    QStringList args;
    int exitCode;
    QByteArray err;  // a part of standard error
  };
  const std::vector<Row> rows = {
      {"refused lines are left out and counted",
       {"--estimate", gcode},
       0,
       "2 lines of the program would be refused by the engraver (the first is line 2)"},
      {"a missing program", {"--estimate", dir.filePath("none.gcode")}, 1, "cannot read"},
      {"a missing settings dump",
       {"--estimate", gcode, "--grbl-settings", dir.filePath("none.txt")},
       1,
       "cannot read"},
      {"a dump without settings",
       {"--estimate", gcode, "--grbl-settings", empty},
       1,
       "holds no \"$N=value\""},
      {"settings without --estimate", {gcode, "--grbl-settings", empty}, 2, "unknown option --grbl-settings"},
      {"--estimate without a file", {"--estimate"}, 2, "--estimate needs a value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ToolRun run = runTool(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_TRUE(run.err.contains(row.err)) << run.err.toStdString();
    // A run that succeeds still prints JSON even when it has refusals. Failed runs must keep
    // standard output empty for scripts.
    if (row.exitCode == 0) {
      EXPECT_EQ(nlohmann::json::parse(run.out.toStdString()).at("refusedLines").get<int>(), 2);
    } else {
      EXPECT_TRUE(run.out.isEmpty());
    }
  }
}

}  // namespace
}  // namespace orbel
