/*
 * Drives the image editor dialog that the content importer opens for an image already in the
 * design. Buttons and the slider change a working copy, and the preview recomputes from that copy
 * in the background. OK puts the copy into the design, while Cancel leaves the design unchanged.
 * The fixture keeps the edit task in `edit`, and a test runs it to completion only after clicking
 * OK or Cancel.
 */
#include "features/image/image_editor_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "core/ui/choice_dialog.h"
#include "features/content/content_ui_rig.h"
#include "features/image/crop_dialog.h"
#include "features/image/image_editor_preview.h"

namespace orbel {
namespace {

class ImageEditorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // A dark 60 × 20 px bar on white covers x 30 to 89 and y 40 to 59, so trimming finds {30, 40,
    // 90, 60}.
    for (int y = 40; y < 60; ++y)
      for (int x = 30; x < 90; ++x) picture.setPixel(x, y, qRgb(20, 20, 20));
    auto image = ImageElement::imported(QStringLiteral("img"), picture, QStringLiteral("/photos/sign.png"));
    ImageElementChanges size;
    size.outputWidth = 100;
    size.outputHeight = 50;
    rig.doc->addImageElement(image->copyWith(size));
    // The edit task is held rather than awaited, so the dialog stays open for the test to use.
    edit = rig.importer->editElement(rig.doc->document().elements()[0]);
    dialog = test::ContentRig::topLevel<ImageEditorDialog>(QStringLiteral("imageEditorDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  }

  // Reads the image from the live document, so it shows only what has been committed.
  const ImageElement& placed() const { return *rig.doc->document().elements()[0]->as<ImageElement>(); }

  void click(const char* name) {
    auto* b = dialog->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }

  test::ContentRig rig;
  std::optional<QCoro::Task<void>> edit;
  ImageEditorDialog* dialog = nullptr;
};

TEST_F(ImageEditorDialogTest, ControlsChangeTheCopyAndOkPutsItInTheDesign) {
  ASSERT_TRUE(
      test::waitUntil([&] { return !dialog->preview().busy() && !dialog->preview().image().isNull(); }));
  // The preview is 400 px on its longer side, so 200 × 100 px shows as 400 × 200.
  EXPECT_EQ(dialog->preview().image().size(), QSize(400, 200));
  click("imageEditorRotate");
  EXPECT_DOUBLE_EQ(dialog->working()->outputWidth(), 50);
  EXPECT_DOUBLE_EQ(dialog->working()->outputHeight(), 100);
  click("imageEditorDither");
  click("imageEditorMirror");
  click("imageEditorInvert");
  auto* slider = dialog->findChild<QSlider*>(QStringLiteral("imageEditorBrightness"));
  slider->setFocus();
  // PageUp and one Right arrow together add 17 to the brightness, which starts at 0.
  QTest::keyClick(slider, Qt::Key_PageUp);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(dialog->working()->brightness(), 17);
  ASSERT_TRUE(test::waitUntil([&] { return !dialog->preview().busy(); }));
  // The background preview must match a direct computation from the working copy.
  EXPECT_EQ(dialog->preview().image(), ImageEditorPreview::compute(*dialog->working()));
  EXPECT_EQ(placed().rotate90(), 0) << "nothing reaches the design before OK";
  click("imageEditorOk");
  test::runTask(std::move(*edit));
  EXPECT_EQ(placed().id(), QStringLiteral("img"));
  EXPECT_EQ(placed().adjustments(),
            (ImageAdjustments{ImageAlgorithm::dither, 17, true, 1, true, std::nullopt}));
  EXPECT_DOUBLE_EQ(placed().outputWidth(), 50);
}

TEST_F(ImageEditorDialogTest, CancelLeavesTheDesignAlone) {
  // The document is copied so that it can be compared by value after Cancel.
  const DesignDocument before = rig.doc->document();
  click("imageEditorRotate");
  click("imageEditorCancel");
  test::runTask(std::move(*edit));
  EXPECT_EQ(rig.doc->document(), before);
}

TEST_F(ImageEditorDialogTest, TrimCropAndResetGoThroughTheirControls) {
  click("imageEditorTrim");
  EXPECT_EQ(dialog->working()->crop(), (Rect{30, 40, 90, 60}));
  // The trimmed crop is 60 px wide at 0.5 mm per pixel, which makes 30 mm.
  EXPECT_NEAR(dialog->working()->outputWidth(), 30, 1e-9);

  // The crop dialog: drag the top-left handle far past the bottom-right corner.
  click("imageEditorCrop");
  auto* crop = test::ContentRig::topLevel<CropDialog>(QStringLiteral("cropDialog"));
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(crop));
  CropCanvas* canvas = crop->canvas();
  const QPoint from = crop->frame().handleOnScreen(CropFrame::Grip::topLeft).toPoint();
  QTest::mousePress(canvas, Qt::LeftButton, {}, from);
  // The move is sent as a raw QMouseEvent so that it carries the held left button.
  QMouseEvent move(QEvent::MouseMove, QPointF(canvas->width() - 1, canvas->height() - 1),
                   canvas->mapToGlobal(QPointF(canvas->width() - 1, canvas->height() - 1)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 1, canvas->height() - 1));
  // With the crop at {30, 40, 90, 60}, the top-left corner can get no closer than 8 px to the
  // bottom-right, which gives (82, 52).
  EXPECT_EQ(crop->frame().selection(), (Rect{82, 52, 90, 60})) << "stops 8 pixels before the opposite corner";
  QTest::mouseClick(crop->findChild<QPushButton*>(QStringLiteral("cropApply")), Qt::LeftButton);
  // Waits for the applied crop to show up in the working copy rather than checking at once.
  ASSERT_TRUE(test::waitUntil([&] { return dialog->working()->crop() == Rect{82, 52, 90, 60}; }));

  // Select all in the crop dialog removes the crop.
  click("imageEditorCrop");
  crop = test::ContentRig::topLevel<CropDialog>(QStringLiteral("cropDialog"));
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(crop));
  QTest::mouseClick(crop->findChild<QPushButton*>(QStringLiteral("cropSelectAll")), Qt::LeftButton);
  QTest::mouseClick(crop->findChild<QPushButton*>(QStringLiteral("cropApply")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !dialog->working()->crop().has_value(); }));
  EXPECT_NEAR(dialog->working()->outputWidth(), 100, 1e-9);

  click("imageEditorRotate");
  // The reset asks first; the question is answered as a user would.
  QTimer::singleShot(0, dialog, [] {
    auto* ask = test::ContentRig::topLevel<ChoiceDialog>(QStringLiteral("ChoiceDialog"));
    if (ask) QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("Choice_reset")), Qt::LeftButton);
  });
  click("imageEditorReset");
  EXPECT_EQ(dialog->working()->rotate90(), 0);
  EXPECT_DOUBLE_EQ(dialog->working()->outputWidth(), 100);
  // OK finishes the edit so the held task can run to its end.
  click("imageEditorOk");
  test::runTask(std::move(*edit));
}

}  // namespace
}  // namespace orbel
