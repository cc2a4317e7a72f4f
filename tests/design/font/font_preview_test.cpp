/*
 * Checks FontPreview, which turns a short sample of text into glyph polylines with a given font
 * file. It keeps each result by font path and text, so asking again, whether by bake, bakeAsync or
 * cached, returns the same outlines without baking again.
 */
#include "design/font/font_preview.h"

#include <gtest/gtest.h>

#include "design/font/font_service.h"
#include "support/test_support.h"

namespace orbel {
namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

TEST(FontPreviewTest, SampleIsTheFirstNonBlankLineCutToSixCodePoints) {
  // Leading blank lines are skipped and the first line with text is trimmed before the cut. Blank
  // input gives the fixed sample "Ag 字". The last row counts code points, so seven emoji (fourteen
  // UTF-16 units) keep six.
  const std::vector<std::pair<QString, QString>> rows = {
      {"Hello", "Hello"},
      {"  \n\r\n  Second line  \nthird", "Second"},  // "Second line" has 11: its first 6
      {"", "Ag 字"},
      {" \t\n ", "Ag 字"},
      {"abcdef", "abcdef"},
      {"abcdefg", "abcdef"},
      {QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606"),
       QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605")},  // code points
  };
  for (const auto& [text, sample] : rows)
    EXPECT_EQ(FontPreview::sampleOf(text), sample) << text.toStdString();
}

TEST(FontPreviewTest, BakesOnceAndAnswersFromTheCache) {
  FontService service({{}, true, {}, 1033});
  FontPreview preview(service);
  EXPECT_FALSE(preview.cached(kDejaVu, "Ag"));
  const std::vector<Polyline> baked = preview.bake(kDejaVu, "Ag");
  EXPECT_FALSE(baked.empty());
  EXPECT_EQ(preview.cached(kDejaVu, "Ag"), baked);

  // A font that cannot be loaded bakes to nothing, and that is remembered too.
  EXPECT_TRUE(preview.bake("/no/such/font.ttf", "Ag").empty());
  EXPECT_EQ(preview.cached("/no/such/font.ttf", "Ag"), std::vector<Polyline>{});
}

TEST(FontPreviewTest, BakeAsyncWaitsForTheEventLoopUnlessCached) {
  FontService service({{}, true, {}, 1033});
  FontPreview preview(service);
  QCoro::Task<std::vector<Polyline>> pending = preview.bakeAsync(kDejaVu, "xyz");
  EXPECT_FALSE(preview.cached(kDejaVu, "xyz"));  // deferred, not baked during the call
  const std::vector<Polyline> baked = test::runTask(std::move(pending));
  EXPECT_FALSE(baked.empty());
  EXPECT_EQ(preview.cached(kDejaVu, "xyz"), baked);

  // A cache hit is ready at once, without waiting for the event loop.
  QCoro::Task<std::vector<Polyline>> hit = preview.bakeAsync(kDejaVu, "xyz");
  EXPECT_TRUE(hit.isReady());
  EXPECT_EQ(test::runTask(std::move(hit)), baked);
}

}  // namespace
}  // namespace orbel
