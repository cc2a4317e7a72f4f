/*
 * Checks that a design survives being encoded to JSON bytes and decoded back, and how decoding
 * treats files written by hand. decode returns a DesignFileRead with the document, counts of
 * skipped groups and elements, the reason for each element left out, and whether the file claims a
 * newer schema. A value of the wrong type or an unusable root throws DesignFileError instead. save
 * and load apply the same encoding to files on disk, and the test checks that a save leaves no
 * temporary file behind.
 */
#include "design/io/design_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <numbers>

#include "design/io/design_file_error.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace orbel {
namespace {

// Red rises across the columns, green down the rows, and alpha falls from 255 to 251. A decode
// that drops alpha, swaps channels or flips the picture would therefore not compare equal. Every
// channel stays within 0 to 255, the largest being 4 × 60 = 240.
QImage gradient() {
  QImage picture(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgba(x * 60, y * 100, 7, 255 - x));
  return picture;
}

// A design with every kind of element and every setting away from its default.
DesignDocument everything() {
  // Each value is set away from its default, so a field the encoder forgot to write would come
  // back as the default and break the round-trip equality. The name mixes an escaped quote, an
  // umlaut and CJK characters to exercise string escaping.
  DesignGroup vector = DesignGroup::newGroup(0, GroupType::vector);
  vector.name = "Outline \"ü\" 文字";
  vector.settings = vector.settings.copyWith({.feedRate = 1234.5,
                                              .power = 55.55,
                                              .loopCount = 3,
                                              .m7 = MxControl{false, 1.5, 2},
                                              .m8 = MxControl{true, 0.25, 0},
                                              .z = ZConfig{true, -1, -0.3},
                                              .startGcode = "G0 Z5\nM8",
                                              .endGcode = "M9",
                                              .output = false,
                                              .constantSpeed = true,
                                              .constantPower = true,
                                              .fill = true,
                                              .scanInterval = 0.05,
                                              .scanDir = ScanDirection::rightLeft,
                                              .overscan = -1,
                                              .clustering = true});
  // The third argument of newGroup turns fill on, as the model tests check. Index 3 leaves a gap
  // after 0, so indexes need not be contiguous.
  DesignGroup image = DesignGroup::newGroup(3, GroupType::image, true);
  const TextElement::Content content{"A\nb", "/fonts/x.ttf", 12.5, 1.2, 0.3, 0.01};
  // Values such as 1/3 and 1e-9 compare equal after the round trip only if the writer keeps every
  // significant digit of a double. The second polyline is open and has a single point.
  const std::vector<Polyline> outline = {{{{0.1, 0.2}, {1.0 / 3, 2}, {-4, 1e-9}}, true}, {{{5, 5}}, false}};
  ImageAdjustments adjustments{ImageAlgorithm::dither, -12, true, 3, true, Rect{1, 0, 4, 2}};
  const double pi = std::numbers::pi;
  // The second path is default-constructed and empty, to show that an empty path is written and
  // read back rather than dropped.
  const std::vector<VectorPath> paths = {VectorPath({1, 2},
                                                    {LineSeg{{3, 4}}, CubicSeg{{5, 6}, {7, 8}, {9, 10}},
                                                     EllipticArcSeg{{0, 0}, 2, 1, 0.5, pi, -pi / 3}},
                                                    true),
                                         VectorPath()};
  return DesignDocument(
      {vector, image},
      {std::make_shared<TextElement>(ElementCommon{"t1", 0, {10, 20}, 2, 0.5}, content, outline),
       std::make_shared<ShapeElement>(ElementCommon{"s1", 0, {1, 1}, -1, 3}, ShapeType::roundedRect, 30, 20,
                                      0, 1.5),
       std::make_shared<ImageElement>(ElementCommon{"i1", 3, {50, 60}, 1, 1}, gradient(), adjustments, 7.5,
                                      4.5, "/pics/grad.png"),
       std::make_shared<DxfElement>(ElementCommon{"d1", 0, {-5, 5}, 1.5, 1.5}, paths)});
}

// Document equality compares element values, so every field of every element kind takes part. A
// clean round trip also reports nothing skipped and no newer schema.
TEST(DesignFileTest, EveryGroupSettingAndElementSurvivesTheRoundTrip) {
  const DesignDocument doc = everything();
  const DesignFileRead read = DesignFile::decode(DesignFile::encode(doc));
  EXPECT_EQ(read.document, doc);
  EXPECT_EQ(read.skippedGroups, 0);
  EXPECT_EQ(read.skippedElements, 0);
  EXPECT_FALSE(read.newerSchema);
}

TEST(DesignFileTest, WritesTwoSpaceJsonWithTheSchemaVersionFirst) {
  const QByteArray bytes = DesignFile::encode(everything());
  // The prefix fixes both the two-space indentation and that schemaVersion, written as 1, is the
  // first key.
  EXPECT_TRUE(bytes.startsWith("{\n  \"schemaVersion\": 1,\n  \"groups\": [\n    {\n"));
  EXPECT_TRUE(bytes.endsWith("}\n"));
  // ordered_json keeps keys in file order. Element 2 being the image shows that elements are
  // written in document order.
  const auto root = nlohmann::ordered_json::parse(bytes.toStdString());
  EXPECT_EQ(root["elements"][2]["kind"], "image");
  EXPECT_EQ(root["groups"][0]["color"], "#FFFF5252");
}

// Missing keys keep their defaults and unknown keys are ignored; groups and elements that cannot
// be used are skipped, each element with its reason.
TEST(DesignFileTest, LeavesOutWhatItCannotUseAndSaysWhy) {
  // The number of skipped elements expected is the count of reasons in leftOut, which lists them
  // in file order.
  struct Row {
    const char* name;
    const char* json;
    int groups;
    int elements;
    int skippedGroups;
    std::vector<LeftOutReason> leftOut;
  };
  // In the index row, the group with no index, the second group with index 0 and the group with -1
  // are skipped, leaving one group. In the last row, the unknown shape and the unknown kind both
  // count as unknownKind, and groupIndex 7 names no group. A text in image group 1 is the wrong
  // kind, and both image payloads are unreadable. The text in group 0 and the dxf, whose line
  // segment has no point, remain.
  const std::vector<Row> rows = {
      {"empty object", "{}", 0, 0, 0, {}},
      {"unknown keys", R"({"future": [1, 2], "groups": [{"index": 0, "glow": true}]})", 1, 0, 0, {}},
      {"groups without a usable index",
       R"({"groups": [{"name": "x"}, {"index": 0}, {"index": 0}, {"index": -1}]})",
       1,
       0,
       3,
       {}},
      {"elements that cannot be used",
       R"({"groups": [{"index": 0}, {"index": 1, "type": "image"}], "elements": [
          {"kind": "shape", "shape": "star"}, {"kind": "nope"}, {"kind": "text", "groupIndex": 7},
          {"kind": "text", "groupIndex": 1}, {"kind": "image", "groupIndex": 1, "imageData": "!!"},
          {"kind": "image", "groupIndex": 1, "imageData": "aGVsbG8="},
          {"kind": "text", "groupIndex": 0}, {"kind": "dxf", "paths": [{"segments": [{"type": "line"}]}]}]})",
       2,
       2,
       0,
       {LeftOutReason::unknownKind, LeftOutReason::unknownKind, LeftOutReason::noGroup,
        LeftOutReason::wrongKind, LeftOutReason::unreadableData, LeftOutReason::unreadableData}},
  };
  for (const Row& r : rows) {
    const DesignFileRead read = DesignFile::decode(r.json);
    EXPECT_EQ(read.document.groups().size(), r.groups) << r.name;
    EXPECT_EQ(read.document.elements().size(), r.elements) << r.name;
    EXPECT_EQ(read.skippedGroups, r.skippedGroups) << r.name;
    EXPECT_EQ(read.skippedElements, static_cast<int>(r.leftOut.size())) << r.name;
    std::vector<LeftOutReason> reasons;
    for (const LeftOutElement& e : read.leftOut) reasons.push_back(e.reason);
    EXPECT_EQ(reasons, r.leftOut) << r.name;
  }
  // leftOut[2] is the text with groupIndex 7, numbered 3 because numbers count from one over all
  // elements in the file. leftOut[1] keeps the kind name it could not use.
  const DesignFileRead read = DesignFile::decode(rows.back().json);
  EXPECT_EQ(read.leftOut[2].number, 3);
  EXPECT_EQ(read.leftOut[2].groupIndex, 7);
  EXPECT_EQ(read.leftOut[1].kindName, "nope");
}

TEST(DesignFileTest, ValuesOutOfRangeTakeTheirDefaults) {
  // schemaVersion 9 sets newerSchema, yet the file is still read. The colour, feed rate, loop
  // count, scan interval and scan direction are out of range or unknown, so each falls back to
  // what a fresh filled image group at index 2 has. Only z.enabled, a valid value, is kept.
  const DesignFileRead read =
      DesignFile::decode(R"({"schemaVersion": 9, "groups": [{"index": 2, "type": "image",
      "color": "red", "settings": {"feedRate": -5, "loopCount": -1, "scanInterval": 0.0001,
      "scanDir": "diagonal", "z": {"enabled": true}}}],
      "elements": [{"kind": "image", "groupIndex": 2, "id": "a",
                    "outputWidth": -3, "imageData": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAACCAAAAAC86un7AAAADElEQVR4nGNoYHAAAAHEAMGYZjUWAAAAAElFTkSuQmCC"},
                   {"kind": "image", "groupIndex": 2, "id": "a", "imageData": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAACCAAAAAC86un7AAAADElEQVR4nGNoYHAAAAHEAMGYZjUWAAAAAElFTkSuQmCC"}]})");
  EXPECT_TRUE(read.newerSchema);
  ASSERT_EQ(read.document.groups().size(), 1u);
  const DesignGroup& g = read.document.groups()[0];
  const DesignGroup fresh = DesignGroup::newGroup(2, GroupType::image, true);
  EXPECT_EQ(g.color, fresh.color);
  EXPECT_EQ(g.name, fresh.name);
  GroupSettings expected = fresh.settings;
  expected.z.enabled = true;
  EXPECT_EQ(g.settings, expected);

  ASSERT_EQ(read.document.elements().size(), 2u);
  const auto* image = read.document.elements()[0]->as<ImageElement>();
  ASSERT_NE(image, nullptr);
  // A negative outputWidth falls back to a size taken from the picture's pixels. The missing
  // outputHeight is derived the same way.
  EXPECT_DOUBLE_EQ(image->outputWidth(), 0.1);  // one pixel at the import resolution
  EXPECT_DOUBLE_EQ(image->outputHeight(), 0.2);
  // A repeated id is replaced by a fresh one rather than dropping the element.
  EXPECT_EQ(image->id(), "a");
  // The second image repeats id a. It is kept under a newly made id of 36 characters, while the
  // first keeps its own.
  EXPECT_NE(read.document.elements()[1]->id(), "a");
  EXPECT_EQ(read.document.elements()[1]->id().size(), 36);
}

// A value of the wrong type is never replaced by a default: the file is refused, naming the key
// and the group or element.
TEST(DesignFileTest, ValuesOfTheWrongTypeRefuseTheFile) {
  using Place = DesignFilePlace::Kind;
  struct Row {
    const char* json;
    const char* key;
    Place place;
    int number;
    DesignValueType expected;
  };
  // Place numbers count from one within groups or elements and are 0 at the top level, so
  // groups[1] is group 2. In the position row the first element {} is only left out, so the second
  // element is the one named. Nested keys are given as dotted paths with list indexes. A null
  // power is refused like a string. scaleX is refused even though that image's data is unreadable.
  const std::vector<Row> rows = {
      {R"({"groups": 3})", "groups", Place::top, 0, DesignValueType::list},
      {R"({"schemaVersion": "1"})", "schemaVersion", Place::top, 0, DesignValueType::integer},
      {R"({"groups": [{"index": 0}, 1]})", "groups[1]", Place::group, 2, DesignValueType::object},
      {R"({"groups": [{"index": 1.5}]})", "index", Place::group, 1, DesignValueType::integer},
      {R"({"groups": [{"index": 0, "type": 1}]})", "type", Place::group, 1, DesignValueType::string},
      {R"({"groups": [{"index": 0, "settings": {"power": "50"}}]})", "settings.power", Place::group, 1,
       DesignValueType::number},
      {R"({"groups": [{"index": 0, "settings": {"power": null}}]})", "settings.power", Place::group, 1,
       DesignValueType::number},
      {R"({"groups": [{"index": 0, "settings": {"output": 1}}]})", "settings.output", Place::group, 1,
       DesignValueType::boolean},
      {R"({"groups": [{"index": 0, "settings": {"m7": 4}}]})", "settings.m7", Place::group, 1,
       DesignValueType::object},
      {R"({"groups": [{"index": 0, "settings": {"z": {"startPos": "up"}}}]})", "settings.z.startPos",
       Place::group, 1, DesignValueType::number},
      {R"({"elements": {"a": 1}})", "elements", Place::top, 0, DesignValueType::list},
      {R"({"elements": [null]})", "elements[0]", Place::element, 1, DesignValueType::object},
      {R"({"elements": [{"kind": 3}]})", "kind", Place::element, 1, DesignValueType::string},
      {R"({"elements": [{}, {"kind": "text", "position": [1, "y"]}]})", "position", Place::element, 2,
       DesignValueType::point},
      {R"({"elements": [{"kind": "shape", "shape": "rect", "width": "20"}]})", "width", Place::element, 1,
       DesignValueType::number},
      {R"({"elements": [{"kind": "image", "scaleX": "big", "imageData": "aGVsbG8="}]})", "scaleX",
       Place::element, 1, DesignValueType::number},
      {R"({"elements": [{"kind": "text", "polylines": [{"points": [[0, 0], [1]]}]}]})",
       "polylines[0].points[1]", Place::element, 1, DesignValueType::point},
      {R"({"elements": [{"kind": "dxf", "paths": [{"segments": [{"type": "arc", "center": [0, 0],
          "sweep": "1"}]}]}]})",
       "paths[0].segments[0].sweep", Place::element, 1, DesignValueType::number},
  };
  for (const Row& r : rows) {
    // An exception other than DesignFileError escapes the try, and gtest reports it as a failure.
    try {
      DesignFile::decode(r.json);
      ADD_FAILURE() << "read " << r.json;
    } catch (const DesignFileError& e) {
      EXPECT_EQ(e.kind(), DesignFileError::Kind::wrongType) << r.json;
      EXPECT_EQ(e.key(), QString::fromLatin1(r.key)) << r.json;
      EXPECT_EQ(e.place(), (DesignFilePlace{r.place, r.number})) << r.json;
      EXPECT_EQ(e.expected(), r.expected) << r.json;
    }
  }
}

TEST(DesignFileTest, BrokenRootsAreErrors) {
  struct Row {
    QByteArray bytes;
    DesignFileError::Kind kind;
  };
  // Empty and truncated bytes are not JSON at all. An array or a bare number parses as JSON but
  // has no object at the root.
  const std::vector<Row> rows = {{"", DesignFileError::Kind::notJson},
                                 {"{\"groups\": [", DesignFileError::Kind::notJson},
                                 {"[]", DesignFileError::Kind::notADesign},
                                 {"42", DesignFileError::Kind::notADesign}};
  for (const Row& r : rows) {
    try {
      DesignFile::decode(r.bytes);
      ADD_FAILURE() << "no error for " << r.bytes.toStdString();
    } catch (const DesignFileError& e) {
      EXPECT_EQ(e.kind(), r.kind) << r.bytes.toStdString();
    }
  }
}

TEST(DesignFileTest, SavesAtomicallyAndLoadsBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("job.orbel");
  DesignFile::save(path, everything());
  // Once save returns, no file with .tmp appended may remain beside the target.
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
  EXPECT_EQ(DesignFile::load(path).document, everything());

  // Overwriting replaces the file whole.
  DesignFile::save(path, DesignDocument());
  // Loading back an empty document shows that none of the larger earlier contents survived the
  // overwrite.
  EXPECT_EQ(DesignFile::load(path).document, DesignDocument());

  // A folder that does not exist: the old file is untouched and no temporary is left behind.
  EXPECT_THROW(DesignFile::save(dir.filePath("missing/job.orbel"), everything()), DesignFileError);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/job.orbel.tmp")));
  // A path with no file behind it is reported as unreadable, not as broken JSON.
  try {
    DesignFile::load(dir.filePath("absent.orbel"));
    ADD_FAILURE() << "no error for a missing file";
  } catch (const DesignFileError& e) {
    EXPECT_EQ(e.kind(), DesignFileError::Kind::unreadable);
  }
}

}  // namespace
}  // namespace orbel
