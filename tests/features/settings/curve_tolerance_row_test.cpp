// The curve-tolerance row: field, slider and Default store a clamped tolerance and re-bake the
// design's texts with it.
#include "features/settings/curve_tolerance_row.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "design/geometry/curve_tolerance.h"
#include "design/model/text_element.h"
#include "settings_ui_fixture.h"

namespace orbel::test {
namespace {

class CurveToleranceRowTest : public SettingsUiTest {};

TEST_F(CurveToleranceRowTest, FieldCommitsClampedValuesAndKeepsOnGarbage) {
  CurveToleranceRow row(*settings, *document);
  auto* field = find<QLineEdit>(row, "toleranceField");
  auto* value = find<QLabel>(row, "toleranceValue");
  auto* slider = find<QSlider>(row, "toleranceSlider");
  EXPECT_EQ(field->text(), QStringLiteral("0.05"));
  EXPECT_EQ(value->text(), QStringLiteral("0.05mm"));
  EXPECT_EQ(field->width(), CurveToleranceRow::kFieldWidth);

  struct Step {
    const char* typed;
    double stored;
    const char* shown;
    int sliderIndex;
  };
  // The slider index is the tolerance divided by 0.005, less one, so 0.2 gives 39 and 0.5 gives
  // 99. 0.0123 is stored as typed but shown with three decimals, 0.012, and it sits on index 1,
  // the nearest step (2.46 − 1).
  const std::vector<Step> steps{
      {"0.0001", 0.005, "0.005", 0}, {"abc", 0.005, "0.005", 0}, {" 0.2 ", 0.2, "0.2", 39},
      {"7", 0.5, "0.5", 99},         {"inf", 0.05, "0.05", 9},   {"0.0123", 0.0123, "0.012", 1},
      {"", 0.0123, "0.012", 1},
  };
  for (const Step& step : steps) {
    typeAndSubmit(field, QString::fromUtf8(step.typed));
    EXPECT_DOUBLE_EQ(settings->state().curveToleranceMm(), step.stored) << step.typed;
    // The row also pushes the value into the process-wide CurveTolerance, not only into the stored
    // settings.
    EXPECT_DOUBLE_EQ(CurveTolerance::mm(), step.stored) << step.typed;
    EXPECT_EQ(field->text(), QString::fromUtf8(step.shown)) << step.typed;
    EXPECT_EQ(slider->value(), step.sliderIndex) << step.typed;
  }

  QTest::mouseClick(find<QPushButton>(row, "settingsToleranceReset"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(settings->state().curveToleranceMm(), 0.05);
  EXPECT_EQ(field->text(), QStringLiteral("0.05"));
  EXPECT_EQ(find<QPushButton>(row, "settingsToleranceReset")->text(), QStringLiteral("Default"));
}

TEST_F(CurveToleranceRowTest, SliderShowsWhileDraggingAndCommitsOnRelease) {
  CurveToleranceRow row(*settings, *document);
  auto* slider = find<QSlider>(row, "toleranceSlider");
  auto* field = find<QLineEdit>(row, "toleranceField");
  auto* value = find<QLabel>(row, "toleranceValue");

  // While the slider is held down, moves only preview the value in the label and field; releasing
  // it commits the value.
  slider->setSliderDown(true);
  slider->setValue(19);
  EXPECT_EQ(value->text(), QStringLiteral("0.1mm"));
  EXPECT_EQ(field->text(), QStringLiteral("0.1"));
  EXPECT_DOUBLE_EQ(settings->state().curveToleranceMm(), 0.05);  // not yet
  slider->setSliderDown(false);
  EXPECT_DOUBLE_EQ(settings->state().curveToleranceMm(), 0.1);

  // The keyboard commits every step.
  QTest::keyClick(slider, Qt::Key_Right);
  // One arrow step is 0.005 mm, so 0.1 becomes 0.105. Home goes to index 0, the 0.005 minimum.
  EXPECT_DOUBLE_EQ(settings->state().curveToleranceMm(), 0.105);
  EXPECT_EQ(value->text(), QStringLiteral("0.105mm"));
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_DOUBLE_EQ(settings->state().curveToleranceMm(), 0.005);

  // A change made elsewhere is shown.
  settings->setCurveTolerance(0.3);
  // An outside change moves the slider too: 0.3 sits on index 59 (0.3 / 0.005 − 1).
  EXPECT_EQ(slider->value(), 59);
  EXPECT_EQ(field->text(), QStringLiteral("0.3"));
}

TEST_F(CurveToleranceRowTest, CommittingReBakesTextsWithTheNewTolerance) {
  const Polyline square{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true};
  // The element arrives with a ready-made outline. The timer stays idle after adding it, so any
  // later activation comes from the tolerance change.
  document->addTextElement(
      std::make_shared<TextElement>(ElementCommon{"t", 0, {10, 20}, 1, 1},
                                    TextElement::Content{"o", "/f.ttf", 5, 1, 0, 0.05}, std::vector{square}),
      false);
  ASSERT_FALSE(rebakeTimer->active);  // baked at the tolerance in force
  CurveToleranceRow row(*settings, *document);
  typeAndSubmit(find<QLineEdit>(row, "toleranceField"), QStringLiteral("0.2"));
  // Scheduled after the new tolerance was in force: with the old one nothing would be due.
  EXPECT_TRUE(rebakeTimer->active);
  EXPECT_EQ(rebakeTimer->delay, DocumentCubit::kRebakeDelay);
}

TEST_F(CurveToleranceRowTest, LeavingTheFieldCommitsIt) {
  QWidget window;
  auto* row = new CurveToleranceRow(*settings, *document, &window);
  auto* other = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(row);
  layout->addWidget(other);
  window.show();
  // Focus changes only take effect in the active window, so the window is made active before the
  // field is focused.
  QApplication::setActiveWindow(&window);
  auto* field = find<QLineEdit>(*row, "toleranceField");
  field->setFocus();
  ORBEL_ASSERT_SOON(field->hasFocus());
  // Ctrl+A selects the shown 0.05 so the typed text replaces it; moving focus to the other field
  // then ends editing.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, QStringLiteral("0.25"));
  other->setFocus();
  ORBEL_EXPECT_SOON_EQ(settings->state().curveToleranceMm(), 0.25);
}

}  // namespace
}  // namespace orbel::test
