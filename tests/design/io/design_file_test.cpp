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

QImage gradient() {
  QImage picture(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgba(x * 60, y * 100, 7, 255 - x));
  return picture;
}

// A design with every kind of element and every setting away from its default.
DesignDocument everything() {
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
  DesignGroup image = DesignGroup::newGroup(3, GroupType::image, true);
  const TextElement::Content content{"A\nb", "/fonts/x.ttf", 12.5, 1.2, 0.3, 0.01};
  const std::vector<Polyline> outline = {{{{0.1, 0.2}, {1.0 / 3, 2}, {-4, 1e-9}}, true}, {{{5, 5}}, false}};
  ImageAdjustments adjustments{ImageAlgorithm::dither, -12, true, 3, true, Rect{1, 0, 4, 2}};
  const double pi = std::numbers::pi;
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
  EXPECT_TRUE(bytes.startsWith("{\n  \"schemaVersion\": 1,\n  \"groups\": [\n    {\n"));
  EXPECT_TRUE(bytes.endsWith("}\n"));
  const auto root = nlohmann::ordered_json::parse(bytes.toStdString());
  EXPECT_EQ(root["elements"][2]["kind"], "image");
  EXPECT_EQ(root["groups"][0]["color"], "#FFFF5252");
}

TEST(DesignFileTest, ReadsTolerantly) {
  struct Row {
    const char* name;
    const char* json;
    int groups;
    int elements;
    int skippedGroups;
    int skippedElements;
  };
  const std::vector<Row> rows = {
      {"empty object", "{}", 0, 0, 0, 0},
      {"lists of the wrong type", R"({"groups": 3, "elements": {"a": 1}})", 0, 0, 0, 0},
      {"bad groups are skipped",
       R"({"groups": [1, {"name": "x"}, {"index": 0}, {"index": 0}, {"index": -1}, {"index": 1.5}]})", 1, 0,
       5, 0},
      {"bad elements are skipped",
       R"({"groups": [{"index": 0}, {"index": 1, "type": "image"}], "elements": [
          {"kind": "shape", "shape": "star"}, {"kind": "nope"}, {"kind": "text", "groupIndex": 7},
          {"kind": "text", "groupIndex": 1}, {"kind": "image", "groupIndex": 1, "imageData": "!!"},
          {"kind": "image", "groupIndex": 1, "imageData": "aGVsbG8="}, [], null,
          {"kind": "text", "groupIndex": 0}, {"kind": "dxf", "paths": [{"segments": [{"type": "line"}]}]}]})",
       2, 2, 0, 8},
  };
  for (const Row& r : rows) {
    const DesignFileRead read = DesignFile::decode(r.json);
    EXPECT_EQ(read.document.groups().size(), r.groups) << r.name;
    EXPECT_EQ(read.document.elements().size(), r.elements) << r.name;
    EXPECT_EQ(read.skippedGroups, r.skippedGroups) << r.name;
    EXPECT_EQ(read.skippedElements, r.skippedElements) << r.name;
  }
}

TEST(DesignFileTest, BadFieldsTakeTheirDefaults) {
  const DesignFileRead read =
      DesignFile::decode(R"({"schemaVersion": 9, "groups": [{"index": 2, "type": "image",
      "color": "red", "settings": {"feedRate": -5, "power": "x", "loopCount": -1, "scanInterval": 0.0001,
      "scanDir": "diagonal", "m7": 4, "z": {"enabled": true, "startPos": "up"}}}],
      "elements": [{"kind": "image", "groupIndex": 2, "id": "a", "scaleX": "big", "position": [1, "y"],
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
  EXPECT_EQ(image->position(), (Point{0, 0}));
  EXPECT_EQ(image->scaleX(), 1);
  EXPECT_DOUBLE_EQ(image->outputWidth(), 0.1);  // one pixel at the import resolution
  EXPECT_DOUBLE_EQ(image->outputHeight(), 0.2);
  // A repeated id is replaced by a fresh one rather than dropping the element.
  EXPECT_EQ(image->id(), "a");
  EXPECT_NE(read.document.elements()[1]->id(), "a");
  EXPECT_EQ(read.document.elements()[1]->id().size(), 36);
}

TEST(DesignFileTest, BrokenRootsAreErrors) {
  struct Row {
    QByteArray bytes;
    DesignFileError::Kind kind;
  };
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
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
  EXPECT_EQ(DesignFile::load(path).document, everything());

  // Overwriting replaces the file whole.
  DesignFile::save(path, DesignDocument());
  EXPECT_EQ(DesignFile::load(path).document, DesignDocument());

  // A folder that does not exist: the old file is untouched and no temporary is left behind.
  EXPECT_THROW(DesignFile::save(dir.filePath("missing/job.orbel"), everything()), DesignFileError);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/job.orbel.tmp")));
  try {
    DesignFile::load(dir.filePath("absent.orbel"));
    ADD_FAILURE() << "no error for a missing file";
  } catch (const DesignFileError& e) {
    EXPECT_EQ(e.kind(), DesignFileError::Kind::unreadable);
  }
}

}  // namespace
}  // namespace orbel
