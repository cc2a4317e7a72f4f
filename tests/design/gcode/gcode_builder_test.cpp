/*
 * Checks the G-code text that GcodeBuilder writes for a DesignDocument, line by line. A program
 * has a fixed preamble, then for each exported group a header and its auxiliary outputs, one block
 * per path (laser off, travel, laser on, cuts) and a trailer that parks the head. The helpers make
 * rectangles, one-segment DXF paths and vector groups with changed settings. groupBody strips the
 * preamble and trailer so that the tests compare only one group's lines. Other cases cover S-value
 * clamping, passes with Z steps and dwells, controllers without mist or flood, fill hatching, park
 * clamping and text outlines.
 */
#include "design/gcode/gcode_builder.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "design/model/design_document.h"
#include "design/model/dxf_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace orbel {
namespace {

// Splits on every '\n' and keeps the piece after the last one, so "a\n" gives {"a", ""} and an
// empty text gives one empty line.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    // On the last piece end is npos, so end - from wraps to a huge count and substr takes the rest
    // of the text.
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) return lines;
    from = end + 1;
  }
}

// The position is the centre: a 20 by 10 rectangle at {50, 40} cuts from X40 Y35 to X60 Y45.
ElementPtr rect(int group, Point at, double w, double h) {
  return std::make_shared<ShapeElement>(ElementCommon{"r", group, at, 1, 1}, ShapeType::rect, w, h, 0);
}

// The element sits at the origin, so from and to reach the program unchanged.
ElementPtr segment(int group, Point from, Point to) {
  return std::make_shared<DxfElement>(ElementCommon{"l", group, {0, 0}, 1, 1},
                                      std::vector{VectorPath(from, {LineSeg{to}})});
}

// Applies only the given changes on top of the defaults of a new vector group, whose defaults
// switch on M7 and M8.
DesignGroup vectorGroup(int index, GroupSettings::Changes changes = {}) {
  DesignGroup g = DesignGroup::newGroup(index, GroupType::vector);
  return g.copyWith(g.settings.copyWith(changes));
}

// The lines between the group header and the trailer.
std::vector<std::string> groupBody(const std::string& program) {
  // Takes away 8 leading lines (six preamble lines, a blank line and the group header) and 5
  // trailing ones (blank, End comment, M5, park move, M5). This only fits a program with exactly
  // one exported group.
  std::vector<std::string> lines = split(program);
  return {lines.begin() + 8, lines.end() - 5};
}

// The header numbers groups from 1, so group index 0 prints as "Vector group 1". The closed
// rectangle is written as a travel to its first corner and then 4 cuts that return to that corner.
TEST(GcodeBuilderTest, RectangleInADefaultGroupComesOutLineForLine) {
  const DesignDocument doc({DesignGroup::newGroup(0, GroupType::vector)}, {rect(0, {50, 40}, 20, 10)});
  const std::vector<std::string> expected = {
      "; ===== RUVA Gcode =====",
      "G21",
      "G90",
      "G17",
      "M5",
      "G0 F2000",
      "",
      "; === Vector group 1 (F6000 S1000 loop 1 M4) ===",
      "M7",
      "M8",
      "; --- 路径 1/1 (3 段, 闭合) ---",
      "M5",
      "G0 X40 Y35",
      "M4 S1000",
      "G1 F6000",
      "G1 X60 Y35",
      "G1 X60 Y45",
      "G1 X40 Y45",
      "G1 X40 Y35",
      "M5",
      "",
      "M9",
      "M9",
      "",
      "; --- End ---",
      "M5",
      "G0 X0 Y0",
      "M5",
  };
  const std::string program = GcodeBuilder({0, 0}).build(doc);
  EXPECT_EQ(split(program), expected);
  // The final M5 carries no line feed. A trailing '\n' would make split add an empty last line and
  // fail the comparison.
  EXPECT_NE(program.back(), '\n');
}

// Three cases give the same single comment: an empty document, a group with no elements, and an
// element whose only group has output switched off.
TEST(GcodeBuilderTest, NothingToExportIsOneComment) {
  const DesignGroup off = vectorGroup(1, {.output = false});
  const std::vector<DesignDocument> docs = {
      DesignDocument(),
      DesignDocument({vectorGroup(0)}, {}),
      DesignDocument({vectorGroup(0), off}, {rect(1, {5, 5}, 2, 2)}),
  };
  for (const DesignDocument& doc : docs) {
    EXPECT_EQ(GcodeBuilder({0, 0}).build(doc), "; No exportable elements on the canvas");
  }
}

// Group 0 has output off and group 1 has no elements, so only the named group 2 gets a header, and
// that header uses its name instead of a number.
TEST(GcodeBuilderTest, SkipsGroupsNotOutputAndEmptyOnes) {
  DesignGroup outline = vectorGroup(2);
  outline.name = "Outline";
  const DesignDocument doc({vectorGroup(0, {.output = false}), vectorGroup(1), outline},
                           {rect(0, {5, 5}, 2, 2), segment(2, {1, 1}, {3, 1})});
  std::vector<std::string> headers;
  for (const std::string& l : split(GcodeBuilder({0, 0}).build(doc)))
    if (l.starts_with("; ===")) headers.push_back(l);
  EXPECT_EQ(headers, (std::vector<std::string>{"; ===== RUVA Gcode =====",
                                               "; === Outline (F6000 S1000 loop 1 M4) ==="}));
}

// Power is a percentage scaled to 0..1000 and rounded: 55.55 gives 555.5 and then 556, 0.05 rounds
// up to 1 and 0.04 down to 0. Values outside 0..100 clamp, and NaN gives 0.
TEST(GcodeBuilderTest, PowerBecomesAClampedRoundedSValue) {
  struct Row {
    double power;
    int s;
  };
  const std::vector<Row> rows = {{55.55, 556}, {120, 1000}, {-3, 0}, {0.05, 1}, {0.04, 0}, {100, 1000}};
  for (const Row& r : rows) EXPECT_EQ(GcodeBuilder::sValue(r.power), r.s) << r.power;
  EXPECT_EQ(GcodeBuilder::sValue(std::nan("")), 0);
}

TEST(GcodeBuilderTest, GroupStartPassesAndEnd) {
  struct Row {
    const char* name;
    GroupSettings::Changes changes;
    std::vector<std::string> body;
  };
  const std::vector<std::string> cut = {
      "; --- 路径 1/1 (1 段) ---", "M5", "G0 X1 Y1", "M4 S1000", "G1 F6000", "G1 X3 Y1", "M5", ""};
  // Builds the expected body. The Loop header appears only when there is more than one pass, the
  // between lines come before every pass after the first, and zero passes leave only the before
  // and after lines.
  auto with = [&](std::vector<std::string> before, int passes, std::vector<std::string> between,
                  std::vector<std::string> after) {
    std::vector<std::string> body = before;
    for (int p = 1; p <= passes; ++p) {
      if (passes > 1)
        body.push_back("; --- Loop " + std::to_string(p) + "/" + std::to_string(passes) + " ---");
      if (p > 1) body.insert(body.end(), between.begin(), between.end());
      body.insert(body.end(), cut.begin(), cut.end());
    }
    body.insert(body.end(), after.begin(), after.end());
    return body;
  };
  // With Z on, the start moves to the Z start in absolute mode. Each later pass steps down
  // relatively and then returns to G90. A step of 0 writes no lines between passes.
  const std::vector<Row> rows = {
      {"three passes lowering Z",
       {.loopCount = 3, .z = ZConfig{true, 2, -0.5}},
       with({"G90", "G0 Z2", "M7", "M8"}, 3, {"G91", "G1 Z-0.5 F6000", "G90"}, {"M9", "M9"})},
      {"Z enabled without a move per pass",
       {.loopCount = 2, .z = ZConfig{true, 0, 0}},
       with({"G90", "G0 Z0", "M7", "M8"}, 2, {}, {"M9", "M9"})},
      {"dwell around the auxiliary outputs",
       {.m7 = MxControl{true, 1.5, 0}, .m8 = MxControl{true, 0, 2}},
       with({"M7", "G4 P1.5", "M8"}, 1, {}, {"M9", "M9", "G4 P2.0"})},
      {"disabled outputs write neither on nor off",
       {.m7 = MxControl{false, 1, 1}, .m8 = MxControl{false, 0, 0}},
       with({}, 1, {}, {})},
      {"custom blocks are trimmed, empty lines dropped",
       {.m7 = MxControl{false, 0, 0},
        .m8 = MxControl{false, 0, 0},
        .startGcode = "  G0 Z5  \n\n M8",
        .endGcode = "\r\nm5 ; off\r\n"},
       with({"G0 Z5", "M8"}, 1, {}, {"m5 ; off"})},
      {"no passes", {.loopCount = 0}, with({"M7", "M8"}, 0, {}, {"M9", "M9"})},
  };
  // Each row has one group with one segment, so groupBody isolates exactly that group's lines.
  for (const Row& r : rows) {
    const DesignDocument doc({vectorGroup(0, r.changes)}, {segment(0, {1, 1}, {3, 1})});
    EXPECT_EQ(groupBody(GcodeBuilder({0, 0}).build(doc)), r.body) << r.name;
  }
}

// A controller without mist coolant refuses M7 with error:20: the output goes, on and off, and
// the groups that lose it are named for the notice at job start.
TEST(GcodeBuilderTest, AuxiliaryOutputsTheControllerLacksAreLeftOut) {
  // Each row gives the outputs the controller has, the lines expected around the cut, and the
  // groups expected to be named as losing an output.
  struct Row {
    const char* name;
    bool mist;
    bool flood;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::vector<int> losing;
  };
  const std::vector<Row> rows = {
      {"both", true, true, {"M7", "G4 P1.5", "M8"}, {"M9", "M9", "G4 P2.0"}, {}},
      {"no mist", false, true, {"M8"}, {"M9", "G4 P2.0"}, {0, 2}},
      {"neither", false, false, {}, {}, {0, 2}},
  };
  const std::vector<std::string> cut = {
      "; --- 路径 1/1 (1 段) ---", "M5", "G0 X1 Y1", "M4 S1000", "G1 F6000", "G1 X3 Y1", "M5", ""};
  // Both outputs are on, M7 with a 1.5 s dwell after it and M8 with a 2 s dwell at the end, so a
  // dropped output shows up as missing lines.
  const GroupSettings::Changes aux{.m7 = MxControl{true, 1.5, 0}, .m8 = MxControl{true, 0, 2}};
  for (const Row& r : rows) {
    // Group 1 has no element and group 3 no output: neither is named.
    const DesignDocument doc(
        {vectorGroup(0, aux), vectorGroup(1, aux), vectorGroup(2, aux), vectorGroup(3, {.output = false})},
        {segment(0, {1, 1}, {3, 1}), segment(3, {1, 1}, {3, 1})});
    GcodeBuilder builder({0, 0});
    builder.setAuxiliaryOutputs(r.mist, r.flood);
    const DesignDocument single({vectorGroup(0, aux)}, {segment(0, {1, 1}, {3, 1})});
    std::vector<std::string> body = r.before;
    body.insert(body.end(), cut.begin(), cut.end());
    body.insert(body.end(), r.after.begin(), r.after.end());
    // Without mist, M7, its dwell and one M9 go. The M8 dwell after the remaining M9 stays.
    EXPECT_EQ(groupBody(builder.build(single)), body) << r.name;
    const DesignDocument withEmptyGroup({vectorGroup(0, aux), vectorGroup(1, aux), vectorGroup(2, aux)},
                                        {segment(0, {1, 1}, {3, 1}), segment(2, {1, 1}, {3, 1})});
    // Group 1 has no element, so only groups 0 and 2, which would write an output the controller
    // lacks, are listed.
    EXPECT_EQ(builder.groupsLosingAuxiliary(withEmptyGroup), r.losing) << r.name;
    // In this document only group 0 holds an exported element. Group 3's element is in a group
    // with output off, so group 0 is named alone.
    EXPECT_EQ(builder.groupsLosingAuxiliary(doc), r.losing.empty() ? std::vector<int>{} : std::vector<int>{0})
        << r.name;
  }
}

// Two passes, with fill on and a 5 mm scan interval, over a closed 10 by 10 square and an open
// vertical segment.
TEST(GcodeBuilderTest, FillModeHatchesClosedContoursAndStrokesOpenOnes) {
  const DesignDocument doc({vectorGroup(0, {.loopCount = 2,
                                            .m7 = MxControl{false, 0, 0},
                                            .m8 = MxControl{false, 0, 0},
                                            .fill = true,
                                            .scanInterval = 5})},
                           {rect(0, {5, 5}, 10, 10), segment(0, {20, 0}, {20, 10})});
  // In each pass the open segment is stroked first under its own header. The square is then
  // hatched at Y5 and Y0: each scan line is a G0 to its start and a G1 with S1000, and the two
  // lines run in opposite directions. The pass ends on M5 with no blank line.
  const std::vector<std::string> pass = {"; --- Open contours (cannot be filled, output as strokes) ---",
                                         "; --- 折线 1/1 (2 点) ---",
                                         "M5",
                                         "G0 X20 Y0",
                                         "M4 S1000",
                                         "G1 F6000",
                                         "G1 X20 Y10",
                                         "M5",
                                         "M4",
                                         "G1 F6000",
                                         "G0 X10 Y5",
                                         "G1 X0 Y5 S1000",
                                         "G0 X0 Y0",
                                         "G1 X10 Y0 S1000",
                                         "M5"};
  std::vector<std::string> body = {"; --- Loop 1/2 ---"};
  body.insert(body.end(), pass.begin(), pass.end());
  body.push_back("; --- Loop 2/2 ---");
  body.insert(body.end(), pass.begin(), pass.end());
  EXPECT_EQ(groupBody(GcodeBuilder({0, 0}).build(doc)), body);
}

TEST(GcodeBuilderTest, ParkPositionIsClampedIntoTheWorkArea) {
  const DesignDocument doc({vectorGroup(0)}, {segment(0, {1, 1}, {3, 1})});
  struct Row {
    Point park;
    std::optional<QSizeF> area;
    const char* move;
  };
  // The work area clamps X to 0..200 and Y to 0..150. A NaN coordinate becomes 0, and without an
  // area the park point goes out as given.
  const std::vector<Row> rows = {
      {{400, 300}, QSizeF(200, 150), "G0 X200 Y150"},      {{-5, 20.5}, QSizeF(200, 150), "G0 X0 Y20.5"},
      {{120, 80}, QSizeF(200, 150), "G0 X120 Y80"},        {{400, 300}, std::nullopt, "G0 X400 Y300"},
      {{std::nan(""), 10}, QSizeF(200, 150), "G0 X0 Y10"},
  };
  for (const Row& r : rows) {
    const std::vector<std::string> lines = split(GcodeBuilder(r.park, r.area).build(doc));
    // The park move is the last line but one, because a final M5 follows it.
    EXPECT_EQ(lines.at(lines.size() - 2), r.move);
  }
}

// The outline is a closed square from -1 to 1 in the element's own coordinates.
TEST(GcodeBuilderTest, TextIsWrittenFromItsWorldOutlines) {
  const Polyline square{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true};
  const auto text =
      std::make_shared<TextElement>(ElementCommon{"t", 0, {10, 20}, 2, 3},
                                    TextElement::Content{"o", "/f.ttf", 5, 1, 0, 0.05}, std::vector{square});
  const DesignDocument doc({vectorGroup(0, {.m7 = MxControl{false, 0, 0}, .m8 = MxControl{false, 0, 0}})},
                           {text});
  // The element at {10, 20} with factors 2 and 3 maps the square to X 8..12 and Y 17..23, so the
  // outline is scaled and offset before it is written as a closed four-point polyline.
  const std::vector<std::string> body = {"; --- 折线 1/1 (4 点, 闭合) ---",
                                         "M5",
                                         "G0 X8 Y17",
                                         "M4 S1000",
                                         "G1 F6000",
                                         "G1 X12 Y17",
                                         "G1 X12 Y23",
                                         "G1 X8 Y23",
                                         "G1 X8 Y17",
                                         "M5",
                                         ""};
  EXPECT_EQ(groupBody(GcodeBuilder({0, 0}).build(doc)), body);
}

}  // namespace
}  // namespace orbel
