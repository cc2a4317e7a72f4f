// The parking row: its fields always show the resolved place, commit clamped values, keep a
// preset that was not moved, and follow the work area as a device comes and goes.
#include "features/settings/parking_row.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/settings/settings_number_text.h"
#include "features/settings/parking_picker_dialog.h"
#include "settings_ui_fixture.h"
#include "support/engraver_sim_process.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Adds a remembered device profile and a helper that reads both field texts as one pair.
class ParkingRowTest : public SettingsUiTest {
 protected:
  // A device of 400 × 300 mm was seen before (the profile cache), none is connected now.
  void rememberDevice() { runTask(cache.save(GrblProfile{400, 300, 1000, 1000, 100, 128})); }

  std::pair<QString, QString> fields(const ParkingRow& row) {
    return {find<QLineEdit>(row, "parkingX")->text(), find<QLineEdit>(row, "parkingY")->text()};
  }
};

TEST_F(ParkingRowTest, TypedPositionsAreClampedAndKeepAnUnmovedPreset) {
  rememberDevice();
  struct Row {
    const char* name;
    ParkingLocation before;
    const char* x;
    const char* y;
    ParkingLocation stored;
    std::pair<QString, QString> shown;
  };
  const ParkingLocation bottomRight{ParkingAnchor::bottomRight};
  // Bottom right resolves to (400, 0), so typing exactly that keeps the preset, while 399 turns it
  // into a custom place. 1000 clamps to the width, 400. Text that does not parse leaves the
  // resolved value, and non-whole numbers show two decimals.
  const std::vector<Row> rows{
      {"the preset's own values keep it", bottomRight, "400", "0", bottomRight, {"400", "0"}},
      {"one mm off stores a custom place",
       bottomRight,
       "399",
       "0",
       {ParkingAnchor::custom, 399, 0},
       {"399", "0"}},
      {"too far right clamps to the width",
       {},
       "1000",
       "300",
       {ParkingAnchor::custom, 400, 300},
       {"400", "300"}},
      {"unparsable keeps the resolved value", bottomRight, "abc", "0", bottomRight, {"400", "0"}},
      {"decimals are shown with two places",
       {},
       "12.5",
       "300",
       {ParkingAnchor::custom, 12.5, 300},
       {"12.50", "300"}},
  };
  for (const Row& row : rows) {
    // The place is stored before the row is built, so each new row shows it resolved against the
    // remembered 400 × 300 area.
    settings->setParking(row.before);
    ParkingRow parking(*settings, *connection, cache);
    const QPointF resolved = row.before.resolve({400, 300});
    // Before any typing, the fields show the resolved place in the same number format the row
    // uses.
    EXPECT_EQ(fields(parking), (std::pair{formatFieldNumber(resolved.x()), formatFieldNumber(resolved.y())}))
        << row.name;
    // The field typed into last is X; Y carries its text as it stands.
    auto* y = find<QLineEdit>(parking, "parkingY");
    y->setText(QString::fromUtf8(row.y));
    // Submitting X commits both fields at once, so the Y text set above becomes part of the stored
    // place.
    typeAndSubmit(find<QLineEdit>(parking, "parkingX"), QString::fromUtf8(row.x));
    EXPECT_EQ(settings->state().parking(), row.stored) << row.name;
    EXPECT_EQ(fields(parking), row.shown) << row.name;
  }
}

TEST_F(ParkingRowTest, LeavingAFieldCommitsIt) {
  rememberDevice();
  ParkingRow parking(*settings, *connection, cache);
  parking.show();
  QApplication::setActiveWindow(&parking);
  auto* x = find<QLineEdit>(parking, "parkingX");
  auto* y = find<QLineEdit>(parking, "parkingY");
  x->setFocus();
  ORBEL_ASSERT_SOON(x->hasFocus());
  QTest::keyClick(x, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(x, QStringLiteral("55"));
  y->setFocus();
  // Y was never typed into, so it keeps the 300 it showed for the default place and only X becomes
  // 55.
  ORBEL_EXPECT_SOON_EQ(settings->state().parking(), (ParkingLocation{ParkingAnchor::custom, 55, 300}));
}

TEST_F(ParkingRowTest, PickerOffersTheBedsCornersAndCentreForTheWorkArea) {
  rememberDevice();
  ParkingRow parking(*settings, *connection, cache);
  parking.show();
  EXPECT_FALSE(find(parking, "parkingNotConnected")->isHidden());  // only estimated

  // Cancel and Escape change nothing.
  for (const bool escape : {false, true}) {
    QTest::mouseClick(find<QPushButton>(parking, "settingsParkingQuick"), Qt::LeftButton);
    // The picker is held through a QPointer, which turns null once the dialog is destroyed. The
    // later isNull check therefore shows the dialog is deleted on close, not just hidden.
    QPointer<ParkingPickerDialog> picker = parking.picker();
    ASSERT_NE(picker, nullptr);
    ORBEL_ASSERT_SOON(picker->isVisible());
    if (escape) {
      QTest::keyClick(picker, Qt::Key_Escape);
    } else {
      QTest::mouseClick(find<QPushButton>(*picker, "parkingPickCancel"), Qt::LeftButton);
    }
    ORBEL_ASSERT_SOON(picker.isNull());
    EXPECT_EQ(settings->state().parking(), ParkingLocation{});
  }

  struct Row {
    const char* button;
    const char* text;
    ParkingAnchor anchor;
    std::pair<QString, QString> shown;
  };
  // Back means the far Y edge, 300, and front means Y 0; the centre halves both sides, giving
  // (200, 150). Each button label lists its coordinates for the 400 × 300 area.
  const std::vector<Row> rows{
      {"parkingPickBackLeft", "Back left\nX0 Y300", ParkingAnchor::topLeft, {"0", "300"}},
      {"parkingPickBackRight", "Back right\nX400 Y300", ParkingAnchor::topRight, {"400", "300"}},
      {"parkingPickCenter", "Center\nX200 Y150", ParkingAnchor::center, {"200", "150"}},
      {"parkingPickFrontLeft", "Front left\nX0 Y0", ParkingAnchor::bottomLeft, {"0", "0"}},
      {"parkingPickFrontRight", "Front right\nX400 Y0", ParkingAnchor::bottomRight, {"400", "0"}},
  };
  for (const Row& row : rows) {
    QTest::mouseClick(find<QPushButton>(parking, "settingsParkingQuick"), Qt::LeftButton);
    QPointer<ParkingPickerDialog> picker = parking.picker();
    ASSERT_NE(picker, nullptr);
    ORBEL_ASSERT_SOON(picker->isVisible());
    // The picker's width is fixed at kWidth, and its hint names the area the positions are worked
    // out from.
    EXPECT_EQ(picker->width(), ParkingPickerDialog::kWidth);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Pick parking position"));
    EXPECT_EQ(find<QLabel>(*picker, "parkingPickAreaHint")->text(),
              QStringLiteral("Based on work area 400 x 300 mm"));
    // Without a connected device, the picker also marks its positions as estimated.
    EXPECT_FALSE(find(*picker, "parkingPickNotConnected")->isHidden());
    auto* button = find<QPushButton>(*picker, row.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
    QTest::mouseClick(button, Qt::LeftButton);
    ORBEL_ASSERT_SOON(picker.isNull());
    EXPECT_EQ(settings->state().parking().anchor, row.anchor) << row.button;
    EXPECT_EQ(fields(parking), row.shown) << row.button;
  }

  // A custom place keeps its coordinates under a new anchor; the preset resolves them away.
  settings->setParking({ParkingAnchor::custom, 12, 34});
  // With a custom place stored, the not-connected note is hidden even though no device is
  // connected.
  EXPECT_TRUE(find(parking, "parkingNotConnected")->isHidden());
  QTest::mouseClick(find<QPushButton>(parking, "settingsParkingQuick"), Qt::LeftButton);
  ORBEL_ASSERT_SOON(parking.picker() && parking.picker()->isVisible());
  QTest::mouseClick(find<QPushButton>(*parking.picker(), "parkingPickCenter"), Qt::LeftButton);
  ORBEL_EXPECT_SOON_EQ(settings->state().parking(), (ParkingLocation{ParkingAnchor::center, 12, 34}));
}

// End to end: the engraver simulator on a pseudo-terminal through the real serial transport.
TEST_F(ParkingRowTest, PresetFollowsTheConnectedDeviceAndFallsBackWhenItGoes) {
  EngraverSimProcess sim;
  // --travel makes the simulator report a 400 × 300 work area, which the fields show once
  // connected.
  const QString path = sim.start({"--time-scale", "0", "--travel", "400x300"});
  ASSERT_FALSE(path.isEmpty()) << sim.standardError().toStdString();
  settings->setParking({ParkingAnchor::bottomRight});
  ParkingRow parking(*settings, *connection, cache);
  auto* note = find(parking, "parkingNotConnected");
  // With no profile remembered, bottom right resolves against the fallback area, whose width puts
  // X at 150.
  EXPECT_EQ(fields(parking), (std::pair<QString, QString>{"150", "0"}));  // nothing known yet
  EXPECT_FALSE(note->isHidden());

  // Connecting runs through the real serial transport and is given up to 20 seconds.
  runTask(connection->connectUsb(path), 20s);
  ASSERT_EQ(connection->state().phase, ConnectionPhase::connected);
  // The last flag is true for an area read from the connected device; the next test expects false
  // for a remembered one.
  EXPECT_EQ(parking.area(), (ParkingArea{400, 300, true}));
  EXPECT_EQ(fields(parking), (std::pair<QString, QString>{"400", "0"}));
  EXPECT_TRUE(note->isHidden());
  // Typing the preset's own values keeps it, also against the device's area.
  typeAndSubmit(find<QLineEdit>(parking, "parkingX"), QStringLiteral("400"));
  EXPECT_EQ(settings->state().parking(), ParkingLocation{ParkingAnchor::bottomRight});

  // Gone, with the remembered profile forgotten: the fallback area.
  cache.forgetForTesting();
  runTask(connection->disconnect());
  EXPECT_EQ(fields(parking), (std::pair<QString, QString>{"150", "0"}));
  EXPECT_FALSE(note->isHidden());
  // Any simulator error output containing the word violation fails the test, and the whole error
  // output is printed.
  EXPECT_FALSE(sim.standardError().contains("violation")) << sim.standardError().toStdString();
}

// Here the profile cache keeps what was read on connecting, so losing the link leaves the fields
// where they were.
TEST_F(ParkingRowTest, LosingTheLinkFallsBackToTheRememberedArea) {
  EngraverSimProcess sim;
  const QString path = sim.start({"--time-scale", "0", "--travel", "300x200"});
  ASSERT_FALSE(path.isEmpty()) << sim.standardError().toStdString();
  settings->setParking({ParkingAnchor::center});
  ParkingRow parking(*settings, *connection, cache);
  runTask(connection->connectUsb(path), 20s);
  ASSERT_EQ(connection->state().phase, ConnectionPhase::connected)
      << (connection->state().error ? connection->state().error->message.value_or("").toStdString() : "");
  // The centre of the simulated 300 × 200 area is (150, 100).
  EXPECT_EQ(fields(parking), (std::pair<QString, QString>{"150", "100"}));
  EXPECT_TRUE(find(parking, "parkingNotConnected")->isHidden());

  sim.kill();  // the cable is pulled; the session lingers until the shell disposes of it
  // waitUntil polls until the connection reports disconnected. The row's area then comes from the
  // cache with the flag false, so the same centre is shown but marked as estimated.
  ASSERT_TRUE(waitUntil([&] { return connection->state().phase == ConnectionPhase::disconnected; }));
  EXPECT_EQ(parking.area(), (ParkingArea{300, 200, false}));  // the profile read on connecting
  EXPECT_EQ(fields(parking), (std::pair<QString, QString>{"150", "100"}));
  EXPECT_FALSE(find(parking, "parkingNotConnected")->isHidden());
}

}  // namespace
}  // namespace orbel::test
