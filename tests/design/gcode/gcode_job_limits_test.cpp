/*
 * Checks that extreme inputs are stopped with a named reason instead of being built. Each design
 * from extremeDesigns is decoded by DesignFile and then built, and the test expects a wrong-type
 * file error, a GcodeBuildError with a given refusal, or one left-out element, each with an
 * English message containing the design's expected text. A second test lowers maxProgramBytes to
 * 40000 and shows that the size check stops growth at the group, raster or element that would pass
 * the limit. A third test feeds settings with huge, non-finite or zero values and checks the
 * refusal kind and the subject blamed.
 */
#include <gtest/gtest.h>

#include <QString>

#include "../io/extreme_designs.h"
#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_builder.h"
#include "design/gcode/gcode_limits.h"
#include "design/io/design_file.h"
#include "design/io/design_file_error.h"
#include "design/model/design_document.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "l10n/app_localizations.h"

namespace orbel {
namespace {

// English texts, used to render the errors' messages and compare them with each design's expected
// text.
const AppLocalizations& english() {
  return lookupAppLocalizations(QStringLiteral("en"));
}

// Each extreme design gives its answer before any memory is spent on it: a refused file, a
// refused build or the elements left out, with the English message the tool shows.
TEST(GcodeJobLimitsTest, ExtremeDesignsAreRefusedWithTheirReason) {
  for (const test::ExtremeDesign& d : test::extremeDesigns()) {
    SCOPED_TRACE(d.name);
    const QString expected = QString::fromUtf8(d.message);
    // A design refused by the reader with wrongType ends here. Any other decode error is not
    // caught and fails the test.
    DesignFileRead read;
    try {
      read = DesignFile::decode(d.json);
    } catch (const DesignFileError& e) {
      EXPECT_TRUE(d.wrongType);
      EXPECT_EQ(e.kind(), DesignFileError::Kind::wrongType);
      EXPECT_TRUE(e.text(english()).contains(expected)) << e.text(english()).toStdString();
      continue;
    }
    EXPECT_FALSE(d.wrongType);
    const GcodeBuilder builder({0, 0}, std::nullopt, 0.05);
    // The builder appends to the reader's left-out list, so a design is expected to leave out at
    // most one element across both stages.
    std::vector<LeftOutElement> leftOut = read.leftOut;
    try {
      const std::string program = builder.build(read.document, &leftOut);
      EXPECT_FALSE(d.refusal) << "built " << program.size() << " bytes";
    } catch (const GcodeBuildError& e) {
      ASSERT_TRUE(d.refusal) << e.what();
      EXPECT_EQ(e.refusal(), *d.refusal);
      EXPECT_TRUE(e.text(english()).contains(expected)) << e.text(english()).toStdString();
    }
    if (d.leftOut) {
      ASSERT_EQ(leftOut.size(), 1u);
      EXPECT_EQ(leftOut[0].reason, *d.leftOut);
      EXPECT_TRUE(leftOut[0].text(english()).contains(expected)) << leftOut[0].text(english()).toStdString();
    } else {
      EXPECT_TRUE(leftOut.empty());
    }
  }
}

// Same centred rectangle as in the builder test, with an id so that many copies can be told apart.
ElementPtr rect(int group, Point at, double w, double h, const QString& id = QStringLiteral("r")) {
  return std::make_shared<ShapeElement>(ElementCommon{id, group, at, 1, 1}, ShapeType::rect, w, h, 0);
}

std::vector<ElementPtr> manyRects(int count) {
  std::vector<ElementPtr> out;
  for (int i = 0; i < count; ++i) out.push_back(rect(0, {50, 40}, 20, 10, QString::number(i)));
  return out;
}

DesignGroup group(int index, GroupType type, GroupSettings::Changes changes) {
  // The third argument is true only for image groups.
  DesignGroup g = DesignGroup::newGroup(index, type, type == GroupType::image);
  return g.copyWith(g.settings.copyWith(changes));
}

// The program limit holds while the text grows: in the first pass of a group, inside one raster,
// and before passes that could not fit are written.
TEST(GcodeJobLimitsTest, TheProgramNeverGrowsPastItsLimit) {
  // Black and white columns alternate on every pixel, so each raster row changes power at every
  // step and gives the largest raster text.
  QImage stripes(200, 200, QImage::Format_Grayscale8);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) stripes.setPixel(x, y, (x % 2) != 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  const auto picture = std::make_shared<ImageElement>(ElementCommon{"i", 1, {50, 50}, 1, 1}, stripes,
                                                      ImageAdjustments{}, 20, 20, QString());
  struct Row {
    const char* name;
    DesignDocument document;
    GcodeSubject::Kind subject;
  };
  // Each row trips the limit at a different point, and the subject says whether a whole group or a
  // single element was blamed.
  const std::vector<Row> rows = {
      {"passes that cannot fit",
       DesignDocument({group(0, GroupType::vector, {.loopCount = 1000})}, {rect(0, {50, 40}, 20, 10)}),
       GcodeSubject::Kind::group},
      {"one raster larger than the whole limit", DesignDocument({group(1, GroupType::image, {})}, {picture}),
       GcodeSubject::Kind::element},
      {"many elements in one pass", DesignDocument({group(0, GroupType::vector, {})}, manyRects(400)),
       GcodeSubject::Kind::element},
  };
  GcodeLimits limits;
  // The 40000-byte limit is also the number the message must quote.
  limits.maxProgramBytes = 40'000;
  for (const Row& r : rows) {
    const GcodeBuilder builder({0, 0}, std::nullopt, 0.05, GcodeBuilder::kMaxS, GcodeBuilder::kTravelFeed,
                               limits);
    try {
      builder.build(r.document);
      ADD_FAILURE() << r.name << ": built";
    } catch (const GcodeBuildError& e) {
      EXPECT_EQ(e.refusal(), GcodeRefusal::programTooLarge) << r.name;
      EXPECT_EQ(e.subject().kind, r.subject) << r.name;
      EXPECT_TRUE(e.text(english()).contains("past 40000 bytes")) << e.text(english()).toStdString();
    }
  }
  // Under the limit the same builder writes the program.
  EXPECT_NO_THROW(
      GcodeBuilder({0, 0}, std::nullopt, 0.05, GcodeBuilder::kMaxS, GcodeBuilder::kTravelFeed, limits)
          .build(
              DesignDocument({group(0, GroupType::vector, {.loopCount = 3})}, {rect(0, {50, 40}, 20, 10)})));
}

// Values a document built in the program could hold, out of reach of the file reader: every one
// is refused by name, and no number that is not finite reaches a program.
TEST(GcodeJobLimitsTest, SettingsOutsideAnyMachineAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    GroupSettings::Changes changes;
    Point park;
    GcodeRefusal refusal;
    GcodeSubject::Kind subject;
  };
  // Z steps add up per pass: 1000 passes of -200 reach -200000, which is as far out as the 2e5 Z
  // start. A zero scan interval is refused as too many scan lines, and a park point of 1e50 blames
  // the park subject.
  const std::vector<Row> rows = {
      {"Z start far away",
       {.z = ZConfig{true, 2e5, 0}},
       {},
       GcodeRefusal::outOfRange,
       GcodeSubject::Kind::group},
      {"Z steps adding up",
       {.loopCount = 1000, .z = ZConfig{true, 0, -200}},
       {},
       GcodeRefusal::outOfRange,
       GcodeSubject::Kind::group},
      {"feed not a number", {.feedRate = nan}, {}, GcodeRefusal::notFinite, GcodeSubject::Kind::group},
      {"dwell forever",
       {.m7 = MxControl{true, inf, 0}},
       {},
       GcodeRefusal::notFinite,
       GcodeSubject::Kind::group},
      {"overscan far away",
       {.fill = true, .overscan = 1e6},
       {},
       GcodeRefusal::outOfRange,
       GcodeSubject::Kind::group},
      {"zero interval",
       {.fill = true, .scanInterval = 0},
       {},
       GcodeRefusal::tooManyScanLines,
       GcodeSubject::Kind::group},
      {"park far away", {}, {1e50, 0}, GcodeRefusal::outOfRange, GcodeSubject::Kind::park},
  };
  for (const Row& r : rows) {
    const DesignDocument doc({group(0, GroupType::vector, r.changes)}, {rect(0, {50, 40}, 20, 10)});
    try {
      // Each row builds with its own park point. The rows that leave it empty use a default Point.
      GcodeBuilder(r.park, std::nullopt, 0.05).build(doc);
      ADD_FAILURE() << r.name << ": built";
    } catch (const GcodeBuildError& e) {
      EXPECT_EQ(e.refusal(), r.refusal) << r.name;
      EXPECT_EQ(e.subject().kind, r.subject) << r.name;
      // Every refusal must render a message, even where the test does not check its wording.
      EXPECT_FALSE(e.text(english()).isEmpty());
    }
  }
}

}  // namespace
}  // namespace orbel
