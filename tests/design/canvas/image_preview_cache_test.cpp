#include "design/canvas/image_preview_cache.h"

#include <gtest/gtest.h>

#include "design/model/image_element.h"

namespace orbel {
namespace {

TEST(ImagePreviewCacheTest, PreviewSidesFollowZoomInStepsOfSixteenPixels) {
  struct Row {
    double outputMm, elementScale, pixelsPerMm;
    int source, side;
  };
  const std::vector<Row> rows = {
      {100, 1, 8, 1000, 808},                  // 800 px
      {100, 1, 8.5, 1000, 856},                // 850 px: a new preview
      {100, 1, 8.1, 1000, 808},                // 810 px: same step as 800
      {100, 1, 20, 1000, 1000 / 16 * 16 + 8},  // capped by the source
      {1000, 1, 10, 100000, 4096 + 8},         // and by 4096
      {0.01, 1, 1, 1000, 8},                   // at least one pixel
      {100, -2, 8, 5000, 1608},                // a mirrored scale counts by size
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ImagePreviewCache::quantisedSide(r.outputMm, r.elementScale, r.pixelsPerMm, r.source), r.side)
        << r.outputMm << " at " << r.pixelsPerMm;
  }
}

TEST(ImagePreviewCacheTest, BuildsOnAWorkerKeepsTheLatestAndDropsRemovedElements) {
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::white);
  const auto image =
      ImageElement::imported(QStringLiteral("i"), picture, QStringLiteral("p.png"));  // 20 × 10 mm
  int ready = 0;
  ImagePreviewCache cache([&ready] { ++ready; });
  const DesignDocument doc({DesignGroup::newGroup(0, GroupType::image)}, {image});
  cache.refresh(doc, 4);
  EXPECT_TRUE(cache.busy());
  cache.waitForBuilds();
  ASSERT_NE(cache.preview("i"), nullptr);
  EXPECT_EQ(cache.preview("i")->size(), QSize(88, 40));  // 80 → 88, 40 → 40
  EXPECT_EQ(ready, 1);
  // A small zoom keeps the preview; a larger one rebuilds it.
  cache.refresh(doc, 4.1);
  EXPECT_FALSE(cache.busy());
  cache.refresh(doc, 6);
  cache.waitForBuilds();
  EXPECT_EQ(cache.preview("i")->size(), QSize(120, 56));
  EXPECT_EQ(cache.revision(), 2);
  cache.refresh(DesignDocument({}, {}), 6);
  EXPECT_EQ(cache.preview("i"), nullptr);
}

}  // namespace
}  // namespace orbel
