/*
 * Checks JobBounds::of, which measures a document's output groups against the working area. It
 * reports the content rectangle and the overscan rectangle, widened only along the scan lines of
 * image groups. It also reports whether either leaves the area beyond the tolerance, which
 * rectangle is offending and how far it spills past each side. The helpers build rectangle and
 * image elements from a Rect by its centre and size, and groups from settings changes.
 */
#include "design/gcode/job_bounds.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "design/model/design_document.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"

namespace orbel {
namespace {

// Builds a rectangle shape from r's centre, width and height; the name carries the left edge.
ElementPtr rect(int group, Rect r) {
  return std::make_shared<ShapeElement>(ElementCommon{"r" + QString::number(r.left), group, r.center(), 1, 1},
                                        ShapeType::rect, r.width(), r.height(), 0);
}

// A black 4 × 4 picture stretched to r's size, so the image covers r whatever its pixel count.
ElementPtr image(int group, Rect r) {
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  return std::make_shared<ImageElement>(ElementCommon{"i", group, r.center(), 1, 1}, picture,
                                        ImageAdjustments{}, r.width(), r.height(), "p.png");
}

DesignGroup group(int index, GroupType type, GroupSettings::Changes changes) {
  DesignGroup g = DesignGroup::newGroup(index, type);
  return g.copyWith(g.settings.copyWith(changes));
}

TEST(JobBoundsTest, ComparesContentAndOverscanWithTheTravel) {
  const QSizeF area(100, 50);
  struct Row {
    const char* name;
    DesignDocument doc;
    bool contentOut;
    bool overscanOut;
    std::optional<Rect> offending;
    JobOverflow overflow;  // of the offending rectangle
  };
  // A spill of 0.005 stays within the tolerance, while 0.02 does not. In these rows JobOverflow's
  // bottom is the spill below y 0, where a Rect's top lies, and its top is the spill past the
  // height 50. Examples: {3, 0.02, 0, 0} for a rectangle reaching y −3 and x −0.02, and {2, 0, 0,
  // 1} for y −2 to 51.
  const std::vector<Row> rows = {
      {"inside within the tolerance",
       DesignDocument({group(0, GroupType::vector, {})}, {rect(0, {-0.005, 0, 100.005, 50})}),
       false,
       false,
       std::nullopt,
       {}},
      {"content out on the left and below",
       DesignDocument({group(0, GroupType::vector, {})}, {rect(0, {-0.02, -3, 10, 10})}),
       true,
       false,
       Rect{-0.02, -3, 10, 10},
       {3, 0.02, 0, 0}},
      {"image overscan beyond both sides of an exact fit",
       DesignDocument({group(0, GroupType::image, {.overscan = 3})}, {image(0, {0, 10, 100, 20})}),
       false,
       true,
       Rect{-3, 10, 103, 20},
       {0, 3, 3, 0}},
      {"vertical scan lines widen along y only",
       DesignDocument({group(0, GroupType::image, {.scanDir = ScanDirection::leftRight, .overscan = 2})},
                      {image(0, {0, 0, 100, 49})}),
       false,
       true,
       Rect{0, -2, 100, 51},
       {2, 0, 0, 1}},
      {"outline groups have no overscan",
       DesignDocument({group(0, GroupType::vector, {.overscan = 5})}, {rect(0, {0, 0, 100, 50})}),
       false,
       false,
       std::nullopt,
       {}},
      {"groups that are not output are ignored",
       DesignDocument({group(0, GroupType::vector, {.output = false})}, {rect(0, {-50, -50, 500, 500})}),
       false,
       false,
       std::nullopt,
       {}},
      {"no output groups at all", DesignDocument(), false, false, std::nullopt, {}},
  };
  for (const Row& r : rows) {
    // Each row checks both flags, that anyOut is their union, the offending rectangle and its
    // overflow per side, all within 1e-9.
    const JobBounds bounds = JobBounds::of(r.doc, area);
    EXPECT_EQ(bounds.contentOut(), r.contentOut) << r.name;
    EXPECT_EQ(bounds.overscanOut(), r.overscanOut) << r.name;
    EXPECT_EQ(bounds.anyOut(), r.contentOut || r.overscanOut) << r.name;
    // ASSERT first, so the optional is dereferenced only when both sides agree that it is present.
    ASSERT_EQ(bounds.offending().has_value(), r.offending.has_value()) << r.name;
    if (r.offending) {
      const Rect got = *bounds.offending();
      EXPECT_NEAR(got.left, r.offending->left, 1e-9) << r.name;
      EXPECT_NEAR(got.top, r.offending->top, 1e-9) << r.name;
      EXPECT_NEAR(got.right, r.offending->right, 1e-9) << r.name;
      EXPECT_NEAR(got.bottom, r.offending->bottom, 1e-9) << r.name;
      const JobOverflow o = bounds.overflowOf(got);
      EXPECT_NEAR(o.bottom, r.overflow.bottom, 1e-9) << r.name;
      EXPECT_NEAR(o.left, r.overflow.left, 1e-9) << r.name;
      EXPECT_NEAR(o.right, r.overflow.right, 1e-9) << r.name;
      EXPECT_NEAR(o.top, r.overflow.top, 1e-9) << r.name;
    }
  }
}

TEST(JobBoundsTest, UnitesElementsAndTracksTheLargestOverscan) {
  const DesignDocument doc(
      {group(0, GroupType::vector, {.fill = true, .overscan = 1.5}),
       group(1, GroupType::image, {.overscan = 4}), group(2, GroupType::vector, {.overscan = 9})},
      {rect(0, {10, 10, 20, 20}), image(1, {30, 5, 40, 15}), rect(2, {0, 30, 1, 31}),
       std::make_shared<ShapeElement>(ElementCommon{"z", 0, {0, 0}, 1, 1}, ShapeType::rect, 0, 0, 0)});
  const JobBounds bounds = JobBounds::of(doc, {100, 100});
  // The content is the union of the elements: left 0 from the 1 × 1 rectangle, top 5 and right 40
  // from the image, bottom 31. The zero-size rectangle at the origin is not counted, or the top
  // would be 0.
  EXPECT_EQ(bounds.content, (Rect{0, 5, 40, 31}));
  // Only the right edge grows, to 40 + 4 from the image's overscan. The filled group's 1.5 stays
  // within the content, and the outline group's 9 does not count, so the largest overscan is 4,
  // not 9.
  EXPECT_EQ(bounds.overscan, (Rect{0, 5, 44, 31}));
  EXPECT_DOUBLE_EQ(bounds.largestOverscan, 4);
}

}  // namespace
}  // namespace orbel
