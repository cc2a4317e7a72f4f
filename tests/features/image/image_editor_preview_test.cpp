/*
 * Tests ImageEditorPreview. `compute` renders an element at 400 px on its longer side, and an
 * instance takes a series of requests, works on them in the background and emits `changed`. Only
 * the newest request's picture may be left showing, and no older picture may come after it.
 */
#include "features/image/image_editor_preview.h"

#include <gtest/gtest.h>

#include <QImage>

#include "features/image/image_edit.h"
#include "support/test_support.h"

namespace orbel {
namespace {

std::shared_ptr<const ImageElement> gradient() {
  // The gradient makes neighbouring pixels differ, so each brightness and each turn gives a
  // different picture.
  QImage image(800, 400, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  return ImageElement::imported(QStringLiteral("g"), image, {});
}

TEST(ImageEditorPreview, ShowsTheLevelsAtFourHundredOnTheLongerSide) {
  const QImage shown = ImageEditorPreview::compute(*gradient());
  EXPECT_EQ(shown.size(), QSize(400, 200));
  const QImage turned = ImageEditorPreview::compute(*ImageEdit::turnQuarter(*gradient()));
  EXPECT_EQ(turned.size(), QSize(200, 400));
}

TEST(ImageEditorPreview, OnlyTheNewestRequestIsShown) {
  ImageEditorPreview preview;
  const auto base = gradient();
  std::vector<std::shared_ptr<const ImageElement>> requests;
  // Brightness from -200 to 200 in steps of 50 gives nine requests. A turned, dithered copy makes
  // a tenth, the newest.
  for (int b = -200; b <= 200; b += 50) requests.push_back(ImageEdit::setBrightness(*base, b));
  requests.push_back(ImageEdit::setAlgorithm(*ImageEdit::turnQuarter(*base), ImageAlgorithm::dither));
  std::vector<QImage> shown;
  // Records each new picture that is not null, skipping repeats of the one recorded last.
  QObject::connect(&preview, &ImageEditorPreview::changed, [&] {
    if (!preview.image().isNull() && (shown.empty() || shown.back() != preview.image()))
      shown.push_back(preview.image());
  });
  for (const auto& r : requests) preview.request(r);
  EXPECT_TRUE(preview.busy());
  ASSERT_TRUE(test::waitUntil([&] { return !preview.busy(); }));
  const QImage newest = ImageEditorPreview::compute(*requests.back());
  EXPECT_EQ(preview.image(), newest);
  // No stale picture appeared after the newest one, and at most the first and the newest ran.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), newest);
  // At most one distinct picture was recorded, and it is the newest.
  EXPECT_LE(shown.size(), 1u);
}

}  // namespace
}  // namespace orbel
