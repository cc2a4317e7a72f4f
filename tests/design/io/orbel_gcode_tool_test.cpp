/*
 * Runs the orbel-gcode program as a separate process on design files, drawings and command lines,
 * and checks its exit status, standard output and standard error. runTool starts the program built
 * at ORBEL_GCODE_PROGRAM in a chosen locale and collects both streams; write puts test input in a
 * temporary folder. Across the rows, 0 means a program was written, 1 a refused input, 2 a wrong
 * command line, and 3 a program written with parts left out.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "extreme_designs.h"

namespace orbel {
namespace {

struct ToolRun {
  // Stays -1 when the process does not end normally, since its exit code then carries no meaning.
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the tool in the given language (an LC_ALL value).
ToolRun runTool(const QStringList& args, const QString& language = QStringLiteral("C.UTF-8")) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // LANGUAGE is removed so that LC_ALL alone sets the locale the child process sees.
  env.remove(QStringLiteral("LANGUAGE"));
  env.insert(QStringLiteral("LC_ALL"), language);
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(ORBEL_GCODE_PROGRAM), args);
  // Waits up to 120000 ms, two minutes.
  EXPECT_TRUE(process.waitForFinished(120000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// ORBEL_DESIGN_FIXTURES is a string literal from the build, joined to the file name by literal
// concatenation.
const QString kFixture = QStringLiteral(ORBEL_DESIGN_FIXTURES "/rectangle.orbel");

// The bytes a controller gets: the path comments, written in Chinese, are left out.
TEST(OrbelGcodeToolTest, WritesTheProgramOfADesign) {
  const QByteArray program =
      "; ===== RUVA Gcode =====\nG21\nG90\nG17\nM5\nG0 F2000\n\n"
      "; === Vector group 1 (F6000 S1000 loop 1 M4) ===\nM7\nM8\n"
      "M5\nG0 X40 Y35\nM4 S1000\nG1 F6000\n"
      "G1 X60 Y35\nG1 X60 Y45\nG1 X40 Y45\nG1 X40 Y35\nM5\n\nM9\nM9\n\n"
      "; --- End ---\nM5\nG0 X12.5 Y300\nM5\n";
  // The park position becomes the final G0 X12.5 Y300. The second run, without --tolerance, must
  // write the same bytes, so a tolerance of 0.1 changes nothing for this rectangle.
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
  const QString broken = write(dir, "broken.orbel", "{\"groups\": [");
  // A custom block with a character no controller may be sent.
  QFile fixture(kFixture);
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  // The fixture's loopCount entry is the anchor used to splice in a startGcode that ends with a
  // degree sign, U+00B0.
  const QString unsendable = write(
      dir, "unsendable.orbel",
      fixture.readAll().replace("\"loopCount\": 1", "\"loopCount\": 1, \"startGcode\": \"M3 S5 \u00b0\""));
  const QString empty = write(dir, "empty.orbel", "{}");
  struct Row {
    QStringList args;
    int exit;
    const char* message;
  };
  // Standard output is checked only for rows whose exit status is not 2, the command-line errors;
  // each of those rows needs it empty.
  const std::vector<Row> rows = {
      {{}, 2, "no design file given"},
      {{broken}, 1, "not JSON"},
      {{dir.filePath("absent.orbel")}, 1, "cannot read the design file"},
      {{kFixture, "--park", "1"}, 2, "--park wants two numbers"},
      {{kFixture, "--tolerance", "5"}, 2, "--tolerance wants a number"},
      {{kFixture, "--tolerance"}, 2, "needs a value"},
      {{kFixture, "--fast"}, 2, "unknown option --fast"},
      {{kFixture, "-o", dir.filePath("missing/out.gcode")}, 1, "cannot write"},
      {{kFixture, "--park", "1e50,0"}, 1, "The park position reaches more than 100000 mm"},
      {{unsendable}, 1, "Line 9 of the program holds the character U+00B0"},
      {{empty}, 1, "nothing to engrave"},
  };
  for (const Row& r : rows) {
    const ToolRun run = runTool(r.args);
    EXPECT_EQ(run.exitCode, r.exit) << r.message;
    if (r.exit != 2) {
      EXPECT_TRUE(run.out.isEmpty()) << r.message;
    }
    EXPECT_TRUE(run.err.contains(r.message)) << r.message << ": " << run.err.toStdString();
  }
  // With no arguments, standard error lists the exit statuses.
  EXPECT_TRUE(runTool({}).err.contains("exit status: 0 program written"));
}

// A DXF or SVG drawing in place of a design: one vector group per colour with the switches'
// settings, at the drawing's own coordinates (an inch drawing converted to millimetres, an SVG
// page's lower left corner at the origin).
TEST(OrbelGcodeToolTest, TakesDrawingsWithGroupSwitches) {
  QTemporaryDir dir;
  // $INSUNITS (group code 70) set to 1 declares inches, so the line from (0, 0) to (1, 0) comes
  // out as G1 X25.4 Y0. This row expects exit status 3 with the program still written.
  const QString dxf = write(dir, "plate.dxf",
                            "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
                            "0\nTEXT\n8\n0\n1\nlabel\n0\nENDSEC\n0\nEOF\n");
  // The page is 20 mm tall, and the SVG y axis points down. With the lower left corner at the
  // origin, y 5 becomes Y15, so the rectangle starts at G0 X10 Y15 and the path at G0 X30 Y15.
  const QString svg =
      write(dir, "logo.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="50mm" height="20mm" viewBox="0 0 50 20">
                                 <rect x="10" y="5" width="10" height="10" fill="none" stroke="red"/>
                                 <path d="M30 5 L40 5" stroke="blue"/></svg>)");
  const QString notSvg = write(dir, "bad.svg", "<html/>");
  struct Row {
    const char* name;
    QStringList args;
    int exit;
    std::vector<const char*> inProgram;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"inch DXF with a text",
       {dxf, "--power", "80", "--speed", "1200", "--passes", "2"},
       3,
       {"(F1200 S800 loop 2 M4)", "G0 X0 Y0\n", "G1 X25.4 Y0\n"},
       "The drawing is in in; it was converted to millimetres"},
      {"SVG in two colours, filled",
       {svg, "--fill", "--interval", "0.5"},
       0,
       {"Vector group 1", "Vector group 2", "G1 X20 Y14 S1000\n"},
       ""},
      {"SVG outlines as drawn",
       {svg},
       0,
       {"G0 X10 Y15\n", "G1 X20 Y5\n", "G0 X30 Y15\nM4 S1000\n", "G1 X40 Y15\n"},
       ""},
      {"a power out of range", {svg, "--power", "150"}, 2, {}, "--power wants a number in its range"},
      {"passes that are not whole", {svg, "--passes", "1.5"}, 2, {}, "--passes wants a number in its range"},
      {"not an SVG", {notSvg}, 1, {}, "This file is not a readable SVG drawing"},
      {"a drawing that is not there", {dir.filePath("absent.dxf")}, 1, {}, "cannot read the drawing"},
  };
  for (const Row& r : rows) {
    const ToolRun run = runTool(r.args);
    EXPECT_EQ(run.exitCode, r.exit) << r.name << ": " << run.err.toStdString();
    for (const char* part : r.inProgram) EXPECT_TRUE(run.out.contains(part)) << r.name << ": " << part;
    EXPECT_TRUE(run.err.contains(r.message)) << r.name << ": " << run.err.toStdString();
  }
}

// Every extreme design as a file: its message, its exit status, a program only where the rest of
// the design can be engraved, and a small process (the limits hold before anything is allocated).
TEST(OrbelGcodeToolTest, ExtremeDesignsEndWithTheirMessage) {
  QTemporaryDir dir;
  for (const test::ExtremeDesign& d : test::extremeDesigns()) {
    const ToolRun run = runTool({write(dir, "extreme.orbel", d.json)});
    EXPECT_EQ(run.exitCode, d.toolExit) << d.name << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(d.message)) << d.name << ": " << run.err.toStdString();
    // A program is expected exactly when the exit status is 3.
    EXPECT_EQ(run.out.isEmpty(), d.toolExit != 3) << d.name;
    if (d.toolExit == 3) {
      EXPECT_TRUE(run.out.contains("G1 X60 Y35\n")) << d.name;
    }
  }
  // RUSAGE_CHILDREN gives, in ru_maxrss, the peak resident size of the largest waited-for child,
  // in kilobytes on Linux. 400 × 1024 kilobytes is 400 MiB, and the check covers every tool run of
  // this test process so far.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 400 * 1024) << "kilobytes at the peak of one run";
}

// The messages follow the user's language, English where it is not one of the program's.
TEST(OrbelGcodeToolTest, SpeaksTheUsersLanguage) {
  QTemporaryDir dir;
  // Entry 7 of extremeDesigns is the group whose power is a string, refused with exit status 1.
  const QString power = write(dir, "power.orbel", test::extremeDesigns()[7].json);
  struct Row {
    const char* language;
    const char* message;
  };
  // fi_FI is a language the program has no messages in, so English is expected.
  const std::vector<Row> rows = {
      {"de_DE.UTF-8", "„settings.power“ in Gruppe 1 muss eine Zahl sein"},
      {"zh_CN.UTF-8", "分组 1 中的“settings.power”必须是数字"},
      {"fi_FI.UTF-8", "\"settings.power\" in group 1 must be a number"},
  };
  for (const Row& r : rows) {
    const ToolRun run = runTool({power}, QString::fromLatin1(r.language));
    EXPECT_EQ(run.exitCode, 1) << r.language;
    EXPECT_TRUE(run.err.contains(r.message)) << r.language << ": " << run.err.toStdString();
  }
}

}  // namespace
}  // namespace orbel
