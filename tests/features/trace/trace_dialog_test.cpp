#include "features/trace/trace_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// A mid-grey disc (level 150) on white, 2000 px wide: the preview traces a reduced copy.
QImage greyDisc() {
  QImage image(2000, 1000, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 150, 150));
  p.drawEllipse(QPointF(1000, 500), 300, 300);
  return image;
}

TEST(TraceDialog, PreviewsTheLatestSettingsAndHandsThemBack) {
  CatalogueInstaller::install(QStringLiteral("en"));
  TraceDialog dialog(greyDisc(), QSizeF(200, 100));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Grey is paper at the default threshold of 128.
  ASSERT_TRUE(test::waitUntil([&] { return dialog.previewOutlineCount() == 0; }));

  auto* threshold = dialog.findChild<QSpinBox*>("traceThresholdValue");
  auto* invert = dialog.findChild<QCheckBox*>("traceInvert");
  auto* speckle = dialog.findChild<QSpinBox*>("traceSpeckle");
  ASSERT_TRUE(threshold && invert && speckle);
  // Several changes in a row: what is shown in the end follows the last of them.
  threshold->selectAll();
  QTest::keyClicks(threshold, "200");
  QTest::keyClick(threshold, Qt::Key_Enter);
  invert->click();
  invert->click();
  ASSERT_TRUE(test::waitUntil([&] { return dialog.previewOutlineCount() == 1; }));
  EXPECT_EQ(dialog.findChild<QSlider*>("traceThreshold")->value(), 200);
  invert->click();  // the paper becomes ink, the disc its hole
  ASSERT_TRUE(test::waitUntil([&] { return dialog.previewOutlineCount() == 2; }));
  speckle->setValue(7);

  const TraceSettings s = dialog.settings();
  EXPECT_EQ(s, (TraceSettings{200, 1.0, 7, true}));
  dialog.findChild<QPushButton*>("traceApply")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace orbel
