// The send-rate-limit row: the switch shows its controls, which store a clamped whole rate.
#include "features/settings/send_rate_limit_row.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "settings_ui_fixture.h"

namespace orbel::test {
namespace {

class SendRateLimitRowTest : public SettingsUiTest {};

TEST_F(SendRateLimitRowTest, SwitchShowsTheControlsThatStoreAClampedRate) {
  SendRateLimitRow row(*settings);
  // The row is shown so that the controls' visibility follows the switch; isVisible is false for
  // any widget of a hidden window.
  row.show();
  auto* toggle = find<QCheckBox>(row, "rateLimitSwitch");
  auto* controls = find(row, "rateLimitControls");
  auto* field = find<QLineEdit>(row, "rateLimitField");
  auto* value = find<QLabel>(row, "rateLimitValue");
  auto* slider = find<QSlider>(row, "rateLimitSlider");
  EXPECT_EQ(toggle->text(), QStringLiteral("Send rate limit"));
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(controls->isVisible());
  EXPECT_EQ(field->width(), SendRateLimitRow::kFieldWidth);

  // Space toggles the switch, which stores the enabled flag and shows the controls at the default
  // 50 KB/s.
  QTest::keyClick(toggle, Qt::Key_Space);
  EXPECT_TRUE(settings->state().flowRateLimitEnabled());
  EXPECT_TRUE(controls->isVisible());
  EXPECT_EQ(value->text(), QStringLiteral("50 KB/s"));

  struct Step {
    const char* typed;
    int stored;
  };
  // Rates are whole numbers from 5 to 500 KB/s. 1000 and 2 clamp, 12.5 rounds to 13, and text that
  // does not parse, or is empty, keeps the previous rate.
  const std::vector<Step> steps{{"120", 120}, {"1000", 500}, {"2", 5}, {"abc", 5}, {"12.5", 13}, {"", 13}};
  for (const Step& step : steps) {
    typeAndSubmit(field, QString::fromUtf8(step.typed));
    EXPECT_EQ(settings->state().flowRateLimitKbps(), step.stored) << step.typed;
    EXPECT_EQ(field->text(), QString::number(step.stored)) << step.typed;
    EXPECT_EQ(value->text(), QString::number(step.stored) + QStringLiteral(" KB/s")) << step.typed;
  }

  QTest::mouseClick(find<QPushButton>(row, "rateLimitReset"), Qt::LeftButton);
  EXPECT_EQ(settings->state().flowRateLimitKbps(), 50);
  // The slider index is the rate divided by 5, less one: 50 gives 9, 100 gives 19, and End reaches
  // 500.
  EXPECT_EQ(slider->value(), 9);

  // Dragging previews 100 KB/s in the label and stores it only on release.
  slider->setSliderDown(true);
  slider->setValue(19);
  EXPECT_EQ(value->text(), QStringLiteral("100 KB/s"));
  EXPECT_EQ(settings->state().flowRateLimitKbps(), 50);
  slider->setSliderDown(false);
  EXPECT_EQ(settings->state().flowRateLimitKbps(), 100);
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(settings->state().flowRateLimitKbps(), 500);

  QTest::keyClick(toggle, Qt::Key_Space);
  EXPECT_FALSE(settings->state().flowRateLimitEnabled());
  EXPECT_FALSE(controls->isVisible());
  EXPECT_EQ(settings->state().flowRateLimitKbps(), 500);  // kept for the next time

  // Enabling from elsewhere checks the switch and shows the controls again.
  settings->setFlowRateLimitEnabled(true);
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(controls->isVisible());
}

}  // namespace
}  // namespace orbel::test
