/*
 * Table-driven tests feed SvgLoader::parse small documents built by page() and check the outlines
 * it returns. pageBox flattens each entity's path and measures its bounds back in the page's
 * y-down millimetres, and expectBox compares them within a tolerance. The rows cover the path
 * commands, the basic shapes, nested transforms and use references, page sizing by units, viewBox
 * and preserveAspectRatio, what is hidden, the colour given to each entity, and what is counted as
 * not imported. Other rows check that malformed, hostile or oversized input is refused as notSvg
 * or tooComplex, or kept to finite outlines, and that lengthMm turns each unit into millimetres.
 */
#include "design/svg/svg_loader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cmath>
#include <string>
#include <vector>

namespace orbel {
namespace {

// A 100 × 100 mm page whose user unit is one millimetre.
QByteArray page(const std::string& body,
                const std::string& root = R"~(width="100mm" height="100mm" viewBox="0 0 100 100")~") {
  // The root attributes are spliced into the svg start tag, so a row can replace the whole sizing;
  // the xlink namespace is declared so xlink:href references parse.
  return QByteArray::fromStdString(
      R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~" + root +
      ">" + body + "</svg>");
}

// Bounds in page coordinates (y down from the top of a 100 mm page), from the flattened outlines.
struct Box {
  // Top and bottom grow downward, matching SVG user units on the default page, so a row's expected
  // box can be read straight off the SVG coordinates.
  double left, top, right, bottom;
};

Box pageBox(const std::vector<DxfEntity>& entities, double pageHeight = 100) {
  // Starts inverted at ±1e300 so the first point sets every side; with no points at all the box
  // stays inverted and expectBox fails rather than passing by chance.
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const DxfEntity& e : entities)
    for (const Point& p : e.path.flatten(1, 0.001).points) {
      // The loader's output has y growing upward from the page's bottom, so it is flipped back: on
      // a 100 mm page a point at y = 90 is 10 mm from the top.
      const double y = pageHeight - p.y;
      b = {std::min(b.left, p.x), std::min(b.top, y), std::max(b.right, p.x), std::max(b.bottom, y)};
    }
  return b;
}

// Each side is checked on its own with the same tolerance, 0.01 mm by default, and the label names
// the row that failed.
void expectBox(const Box& got, const Box& want, const std::string& what, double tolerance = 0.01) {
  EXPECT_NEAR(got.left, want.left, tolerance) << what;
  EXPECT_NEAR(got.top, want.top, tolerance) << what;
  EXPECT_NEAR(got.right, want.right, tolerance) << what;
  EXPECT_NEAR(got.bottom, want.bottom, tolerance) << what;
}

TEST(SvgLoader, ReadsEveryPathCommand) {
  // Each row is one path's d attribute with the box its flattened outline must fill and whether
  // its first subpath is closed.
  struct Row {
    const char* d;
    Box box;
    bool closed;
  };
  // Curved rows are checked by their extremes, not their control points. The cubic from (0,50)
  // through (0,60) and (10,60) to (10,50) peaks at t = 0.5 with y = 0.125·50 + 0.375·60 + 0.375·60
  // + 0.125·50 = 57.5; the quadratic through (5,60) peaks at 0.25·50 + 0.5·60 + 0.25·50 = 55. Arcs
  // follow their centres: radius 10 from (0,50) to (20,50) has centre (10,50), and sweep 1 takes
  // it up to y = 40.
  const std::vector<Row> rows = {
      {"M10 10 L20 10 L20 20", {10, 10, 20, 20}, false},
      {"m10 10 l10 0 l0 10", {10, 10, 20, 20}, false},
      {"M10 10 H20 V20", {10, 10, 20, 20}, false},
      {"m10 10 h10 v10", {10, 10, 20, 20}, false},
      {"M10 10 20 10 20 20", {10, 10, 20, 20}, false},  // implicit line-to after a move
      {"m10 10 10 0 0 10", {10, 10, 20, 20}, false},
      {"M10 10 L20 10 L20 20 Z", {10, 10, 20, 20}, true},
      {"M10 10 L20 10 L20 20 z", {10, 10, 20, 20}, true},
      {"M0 50 C0 60 10 60 10 50", {0, 50, 10, 57.5}, false},
      {"M0 50 c0 10 10 10 10 0 s10 -10 10 0", {0, 42.5, 20, 57.5}, false},
      {"M0 50 C0 60 10 60 10 50 10 40 20 40 20 50", {0, 42.5, 20, 57.5}, false},  // implicit curve-to
      {"M0 50 Q5 60 10 50", {0, 50, 10, 55}, false},
      {"M0 50 Q5 60 10 50 T20 50", {0, 45, 20, 55}, false},
      {"m0 50 q5 10 10 0 t10 0", {0, 45, 20, 55}, false},
      {"M0 50 A10 10 0 0 1 20 50", {0, 40, 20, 50}, false},
      {"M0 50 a10 10 0 0 0 20 0", {0, 50, 20, 60}, false},
      {"M0 50 A10 10 0 1 0 10 40", {0, 40, 20, 60}, false},     // the large three quarters
      {"M40 50 A20 10 90 0 1 40 90", {40, 50, 50, 90}, false},  // turned ellipse, half of it
      {"M10 10 L20 10 M30 30 L40 30", {10, 10, 40, 30}, false},
  };
  // In the turned-ellipse row the x radius 20, turned 90°, lies along y, and the endpoints 40
  // apart are its two ends, so half the ellipse bulges 10 to the right: x 40 to 50.
  for (const Row& r : rows) {
    const SvgParseResult result =
        SvgLoader::parse(page(std::string(R"~(<path fill="none" stroke="black" d=")~") + r.d + R"~("/>)~"));
    // A refusal or an empty result would make the box and closed checks meaningless, so they stop
    // the row here.
    ASSERT_FALSE(result.refusal) << r.d;
    ASSERT_FALSE(result.entities.empty()) << r.d;
    expectBox(pageBox(result.entities), r.box, r.d);
    // Only the first entity's closure is checked, which for the two-subpath row is the open first
    // one.
    EXPECT_EQ(result.entities.front().path.closed(), r.closed) << r.d;
  }
}

TEST(SvgLoader, ReadsEveryBasicShape) {
  struct Row {
    const char* element;
    Box box;
    bool closed;
    bool hasCurves;
  };
  // A polyline with the default fill comes back closed while the same points with fill="none" stay
  // open, so filling decides closure; the rounded rect differs from the plain one only in having
  // curves.
  const std::vector<Row> rows = {
      {R"~(<rect x="10" y="20" width="30" height="40"/>)~", {10, 20, 40, 60}, true, false},
      {R"~(<rect x="10" y="20" width="30" height="40" rx="5"/>)~", {10, 20, 40, 60}, true, true},
      {R"~(<circle cx="50" cy="50" r="10"/>)~", {40, 40, 60, 60}, true, true},
      {R"~(<ellipse cx="50" cy="50" rx="20" ry="5"/>)~", {30, 45, 70, 55}, true, true},
      {R"~(<line x1="1" y1="2" x2="30" y2="40" stroke="black"/>)~", {1, 2, 30, 40}, false, false},
      {R"~(<polyline points="0,0 10,0 10,10" stroke="black" fill="none"/>)~", {0, 0, 10, 10}, false, false},
      {R"~(<polyline points="0,0 10,0 10,10" stroke="black"/>)~", {0, 0, 10, 10}, true, false},
      {R"~(<polygon points="0,0 10,0 10,10"/>)~", {0, 0, 10, 10}, true, false},
  };
  for (const Row& r : rows) {
    const SvgParseResult result = SvgLoader::parse(page(r.element));
    // Each basic shape must give exactly one entity.
    ASSERT_EQ(result.entities.size(), 1u) << r.element;
    expectBox(pageBox(result.entities), r.box, r.element);
    EXPECT_EQ(result.entities[0].path.closed(), r.closed) << r.element;
    EXPECT_EQ(result.entities[0].path.hasCurves(), r.hasCurves) << r.element;
  }
}

TEST(SvgLoader, FollowsNestedTransformsAndUse) {
  struct Row {
    const char* name;
    std::string body;
    std::vector<Box> boxes;
  };
  // Transforms apply innermost first. The nested-groups rect spans x 1 to 3 and y 1 to 4;
  // rotate(90) maps (x, y) to (−y, x), giving x −4 to −1 and y 1 to 3; scale(2) makes that x −8 to
  // −2, y 2 to 6; the translate ends at x 2 to 8, y 22 to 26. skewX(45) adds y to x, so the 10 mm
  // square spans x 0 to 20 before its shift by 5.
  const std::vector<Row> rows = {
      {"nested groups",
       R"~(<g transform="translate(10,20)"><g transform="scale(2)">
            <rect x="1" y="1" width="2" height="3" transform="rotate(90)"/></g></g>)~",
       {{2, 22, 8, 26}}},
      {"matrix and skew",
       R"~(<g transform="matrix(1 0 0 1 5 5)"><rect width="10" height="10" transform="skewX(45)"/></g>)~",
       {{5, 5, 25, 15}}},
      {"use with offsets, by either reference attribute",
       R"~(<defs><circle id="c" r="5"/></defs><use href="#c" x="20" y="20"/>
          <use xlink:href="#c" x="40" y="20" transform="translate(0,10)"/>)~",
       {{15, 15, 25, 25}, {35, 25, 45, 35}}},
      {"use of a group that uses",
       R"~(<defs><rect id="r" width="1" height="1"/><g id="g"><use href="#r"/><use href="#r" x="2"/></g></defs>
          <use href="#g" x="10" y="10"/>)~",
       {{10, 10, 11, 11}, {12, 10, 13, 11}}},
  };
  for (const Row& r : rows) {
    const SvgParseResult result = SvgLoader::parse(page(r.body));
    // Entities come out in the order their uses are met, so box i belongs to entity i; the second
    // use adds its translate(0,10) to y = 20, centring its circle at (40,30).
    ASSERT_EQ(result.entities.size(), r.boxes.size()) << r.name;
    for (size_t i = 0; i < r.boxes.size(); ++i)
      expectBox(pageBox({result.entities[i]}), r.boxes[i], r.name + std::string(" #") + std::to_string(i));
  }
}

TEST(SvgLoader, SizesThePageByItsUnitsAndViewBox) {
  struct Row {
    const char* root;
    const char* body;
    // Passed to pageBox so the flip measures from this row's own page top.
    double pageHeight;  // mm, where the page's top lies in the design
    Box box;            // mm, y down from the page's top
  };
  // Without a viewBox, or for unitless and px sizes, 96 user units make an inch. A missing height
  // follows the viewBox's ratio: 10 cm over 100 units gives 50 mm for 50 units. With both sizes
  // set the default fit is centred and meet: scale min(100/100, 100/50) = 1, so the 50 mm high
  // content sits 25 mm down. slice takes the larger scale, 2, giving 200 mm of width aligned
  // right, so it starts at 100 − 200 = −100.
  const std::vector<Row> rows = {
      {R"~(width="100mm" height="50mm" viewBox="0 0 200 100")~",
       R"~(<rect width="200" height="100"/>)~",
       50,
       {0, 0, 100, 50}},
      {R"~(width="2in" height="1in" viewBox="0 0 2 1")~",
       R"~(<rect width="2" height="1"/>)~",
       25.4,
       {0, 0, 50.8, 25.4}},
      {R"~(viewBox="0 0 96 48")~", R"~(<rect width="96" height="48"/>)~", 12.7, {0, 0, 25.4, 12.7}},
      {R"~(width="96" height="96")~", R"~(<rect width="96" height="96"/>)~", 25.4, {0, 0, 25.4, 25.4}},
      {R"~(width="96px" height="96px")~",
       R"~(<rect x="48" width="48" height="96"/>)~",
       25.4,
       {12.7, 0, 25.4, 25.4}},
      {R"~(width="72pt" height="6pc" viewBox="0 0 10 10")~",
       R"~(<rect width="10" height="10"/>)~",
       25.4,
       {0, 0, 25.4, 25.4}},
      {R"~(width="10cm" viewBox="0 0 100 50")~", R"~(<rect width="100" height="50"/>)~", 50, {0, 0, 100, 50}},
      {R"~(width="10cm" height="10cm" viewBox="0 0 100 50")~",
       R"~(<rect width="100" height="50"/>)~",
       100,
       {0, 25, 100, 75}},
      {R"~(width="10cm" height="10cm" viewBox="0 0 100 50" preserveAspectRatio="xMinYMin meet")~",
       R"~(<rect width="100" height="50"/>)~",
       100,
       {0, 0, 100, 50}},
      {R"~(width="10cm" height="10cm" viewBox="0 0 100 50" preserveAspectRatio="xMidYMax")~",
       R"~(<rect width="100" height="50"/>)~",
       100,
       {0, 50, 100, 100}},
      {R"~(width="10cm" height="10cm" viewBox="0 0 100 50" preserveAspectRatio="none")~",
       R"~(<rect width="100" height="50"/>)~",
       100,
       {0, 0, 100, 100}},
      {R"~(width="10cm" height="10cm" viewBox="0 0 100 50" preserveAspectRatio="xMaxYMax slice")~",
       R"~(<rect width="100" height="50"/>)~",
       100,
       {-100, 0, 100, 100}},
      {R"~(width="100mm" height="100mm" viewBox="-50 -50 100 100")~",
       R"~(<circle r="10"/>)~",
       100,
       {40, 40, 60, 60}},
  };
  for (const Row& r : rows) {
    const SvgParseResult result = SvgLoader::parse(page(r.body, r.root));
    // Every sizing row draws one shape, whose box alone shows how the page mapped it.
    ASSERT_EQ(result.entities.size(), 1u) << r.root;
    expectBox(pageBox(result.entities, r.pageHeight), r.box, r.root);
  }
}

TEST(SvgLoader, LeavesOutWhatIsNotDrawn) {
  // Display none, hidden visibility, a style display none, neither fill nor stroke, a hidden
  // parent group and anything inside defs each leave their rect out.
  const SvgParseResult result = SvgLoader::parse(page(R"~(
      <rect id="shown" width="1" height="1"/>
      <rect width="2" height="2" display="none"/>
      <rect width="3" height="3" visibility="hidden"/>
      <rect width="4" height="4" style="display:none"/>
      <rect width="5" height="5" fill="none" stroke="none"/>
      <g display="none"><rect width="6" height="6"/></g>
      <defs><rect width="7" height="7"/></defs>)~"));
  ASSERT_EQ(result.entities.size(), 1u);
  // Only the 1 mm rect remains, which is how the test tells which one survived.
  expectBox(pageBox(result.entities), {0, 0, 1, 1}, "the one shown");
}

TEST(SvgLoader, GroupsByStrokeThenFillColour) {
  const SvgParseResult result = SvgLoader::parse(page(R"~(
      <rect width="1" height="1" fill="none" stroke="#ff0000"/>
      <rect width="1" height="1" fill="blue"/>
      <rect width="1" height="1" fill="yellow" stroke="rgb(0,255,0)"/>
      <rect width="1" height="1"/>
      <g style="stroke:#123456;fill:none"><rect width="1" height="1"/></g>)~"));
  std::vector<int> colors;
  for (const DxfEntity& e : result.entities) colors.push_back(e.color);
  // Entities keep document order. A stroke colour wins over the fill, as the yellow-filled,
  // green-stroked rect shows; with no stroke the fill counts; with neither attribute the default
  // fill gives 0; and a style inherited from the parent group sets the last.
  EXPECT_EQ(colors, (std::vector<int>{DxfEntity::rgbColor(0xff0000), DxfEntity::rgbColor(0x0000ff),
                                      DxfEntity::rgbColor(0x00ff00), DxfEntity::rgbColor(0),
                                      DxfEntity::rgbColor(0x123456)}));
}

TEST(SvgLoader, CountsWhatDoesNotBecomeOutlines) {
  const SvgParseResult result = SvgLoader::parse(page(R"~(
      <defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient>
            <filter id="f"><feGaussianBlur stdDeviation="2"/></filter></defs>
      <text x="10" y="10">Hello<tspan>there</tspan></text>
      <text x="10" y="20">again</text>
      <image href="/dev/zero" width="10" height="10"/>
      <rect width="10" height="10" fill="url(#g)" filter="url(#f)"/>)~"));
  ASSERT_FALSE(result.refusal);
  // The summary names each kind with its count, sorted by name; the tspan inside the first text
  // adds nothing to the two texts, and the gradient and filter are counted even though the rect
  // they dress is kept.
  EXPECT_EQ(result.notImportedSummary(), QStringLiteral("filter×1, gradient×1, image×1, text×2"));
  ASSERT_EQ(result.entities.size(), 1u);  // the rectangle's outline, in no one colour
  EXPECT_EQ(result.entities[0].color, DxfEntity::rgbColor(0));
}

// Wraps one rect in depth nested groups, so the drawing itself is trivial and only the depth can
// trip a limit.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<g>";
  s += R"~(<rect width="1" height="1"/>)~";
  for (int i = 0; i < depth; ++i) s += "</g>";
  return s;
}

// Level l is a group of fan uses of level l − 1 and the final use draws the top level, so a single
// rect is drawn fan^levels times: useFanOut(2, 2) gives 4 copies and useFanOut(10, 10) gives
// 10^10.
std::string useFanOut(int levels, int fan) {
  std::string s = R"~(<defs><rect id="l0" width="1" height="1"/>)~";
  for (int l = 1; l <= levels; ++l) {
    s += "<g id=\"l" + std::to_string(l) + "\">";
    for (int k = 0; k < fan; ++k) s += "<use href=\"#l" + std::to_string(l - 1) + "\"/>";
    s += "</g>";
  }
  return s + "</defs><use href=\"#l" + std::to_string(levels) + "\"/>";
}

TEST(SvgLoader, RefusesBadDocumentsOrBoundsThem) {
  // Entities b through i each repeat the one before ten times, so &i; would stand for 10^8 copies
  // of a's text.
  const std::string laughs = R"~(<?xml version="1.0"?>
<!DOCTYPE svg [
 <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
 <!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
 <!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
 <!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">
 <!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">
 <!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">
]>
<svg xmlns="http://www.w3.org/2000/svg"><desc>&i;</desc><rect width="1" height="1"/></svg>)~";
  struct Row {
    const char* name;
    QByteArray bytes;
    std::optional<SvgRefusal> refusal;
  };
  // A row with no refusal must still parse to something, and any outline it keeps must have finite
  // bounds.
  const std::vector<Row> rows = {
      {"empty", QByteArray(), SvgRefusal::notSvg},
      {"not XML", QByteArray("hello, not a drawing"), SvgRefusal::notSvg},
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), SvgRefusal::notSvg},
      {"another XML document", QByteArray("<html><body/></html>"), SvgRefusal::notSvg},
      {"cut short", QByteArray(R"~(<svg xmlns="http://www.w3.org/2000/svg"><rect width="1")~"),
       SvgRefusal::notSvg},
      {"an entity bomb", QByteArray::fromStdString(laughs), SvgRefusal::notSvg},
      {"nesting deeper than any drawing", page(nested(5000)), SvgRefusal::tooComplex},
      {"use references multiplying to ten billion", page(useFanOut(10, 10)), SvgRefusal::tooComplex},
      {"use references in a loop", page(R"~(<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g>)~"),
       SvgRefusal::tooComplex},
      {"a use inside what it uses", page(R"~(<g id="a"><rect width="1" height="1"/><use href="#a"/></g>)~"),
       SvgRefusal::tooComplex},
      {"absurd sizes",
       page(R"~(<rect width="1e308" height="1e308"/>)~",
            R"~(width="1e308mm" height="-5" viewBox="0 0 1e-308 1")~"),
       std::nullopt},
      {"absurd coordinates", page(R"~(<path d="M1e308 1e308 L-1e308 -1e308 L1e400 0 Z" stroke="black"/>)~"),
       std::nullopt},
      // Found by fuzzing: Qt's reader refuses this only after the scan has counted the gradient.
      {"a gradient, then a document Qt cannot read", QByteArray(R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100mm" height="5000000000000000000000000000000000z00000000000000000000000000000000000000000000000000000000000000000000000000000000mm" vIewBox="0 0 200 100" preserveAspectRatio="xMinYMax slice">
<defs><circle id="c" r="5"/><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs>
<g transform="translate(10,20) rotate(30) scale(2,-1) s'ewX(10)" stroke="+f00" fill="none">
<path d="M0 0 L10 0 H20 V10 C0 60 10 60 10 50 S20 40" y2="9"/><polyline points="0,0 10,0 10,10"/><polygon points="0 0 5 5 0 5" fill="url(#g)"/>
</g><use xeh:rlkinf="#c" x="20" y="20"/><use href="#c" x="40" y="20" display="none"/>
<text x="1" y="1">t</text></svg>
)~"), SvgRefusal::notSvg},
      {"nonsense numbers",
       page(R"~(<rect width="abc" height="--1"/><circle r="NaN"/><path d="M 1 2 L x y"/>)~"), std::nullopt},
  };
  // Each row is checked the same way, whether it is refused or only bounded.
  for (const Row& r : rows) {
    const SvgParseResult result = SvgLoader::parse(r.bytes);
    EXPECT_EQ(result.refusal, r.refusal) << r.name;
    // A refused document yields nothing at all: no outlines and no counts of skipped kinds.
    if (result.refusal) {
      EXPECT_TRUE(result.entities.empty()) << r.name;
      EXPECT_TRUE(result.notImported.empty()) << r.name;
    }
    for (const DxfEntity& e : result.entities) {
      // Checked for every row, so absurd sizes and coordinates must be clamped or dropped rather
      // than carried as infinities or NaN.
      const Rect b = e.path.bounds();
      EXPECT_TRUE(std::isfinite(b.left) && std::isfinite(b.right) && std::isfinite(b.top) &&
                  std::isfinite(b.bottom))
          << r.name;
    }
  }
}

// The SVG module keeps at most 32,767 points of one path; the rest of a longer one is cut off,
// and the import says so rather than passing it over.
TEST(SvgLoader, BoundsAPathOfAMillionCommands) {
  // A staircase alternating l0 1 and l1 0, one million relative steps, far beyond what one path
  // keeps.
  std::string d = "M0 0";
  // Each step adds five characters, so reserving about eight million avoids repeated regrowth of
  // the string.
  d.reserve(8'000'000);
  for (int i = 0; i < 1'000'000; ++i) d += i % 2 ? " l1 0" : " l0 1";
  const SvgParseResult result =
      SvgLoader::parse(page(R"~(<path fill="none" stroke="black" d=")~" + d + R"~("/>)~"));
  ASSERT_FALSE(result.refusal);
  ASSERT_EQ(result.entities.size(), 1u);
  // The bounds are loose on purpose: more than thirty thousand segments shows the kept part is
  // nearly the full limit, and the notImported check shows the rest was reported.
  EXPECT_GT(result.entities[0].path.segs().size(), 30'000u);
  EXPECT_LE(result.entities[0].path.segs().size(), 1'000'000u);
  EXPECT_EQ(result.notImported, (std::map<std::string, int>{{"truncatedPath", 1}}));
}

TEST(SvgLoader, ReadsLengthsInEveryUnit) {
  struct Row {
    const char* text;
    std::optional<double> mm;
  };
  // Q is a quarter millimetre, so 4Q is 1 mm, and spaces around the text are allowed. Percentages,
  // empty text, negatives, zero, a value whose millimetres overflow (1e308 in is 2.54e309 mm) and
  // non-numbers all give no length.
  const std::vector<Row> rows = {
      {"10mm", 10},          {"1cm", 10},
      {"1in", 25.4},         {"72pt", 25.4},
      {"6pc", 25.4},         {"96", 25.4},
      {"96px", 25.4},        {" 4Q ", 1},
      {"1e1mm", 10},         {"50%", std::nullopt},
      {"", std::nullopt},    {"-5mm", std::nullopt},
      {"0", std::nullopt},   {"1e308in", std::nullopt},
      {"ten", std::nullopt},
  };
  for (const Row& r : rows) {
    const auto got = SvgLoader::lengthMm(QString::fromUtf8(r.text));
    // Presence is asserted first so a missing value is never dereferenced.
    ASSERT_EQ(got.has_value(), r.mm.has_value()) << r.text;
    if (got) {
      EXPECT_NEAR(*got, *r.mm, 1e-9) << r.text;
    }
  }
}

}  // namespace
}  // namespace orbel
