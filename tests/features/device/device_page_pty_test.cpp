#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "features/device/device_screen_rig.h"
#include "support/engraver_sim_process.h"

namespace orbel {
namespace {

// The page over the real serial transport, to an engraver-sim program on a pseudo-terminal.
TEST(DevicePagePtyTest, AnUnsupportedModelOnASerialPortShowsItsCodeAndThePort) {
  test::EngraverSimProcess process;
  const QString path = process.start({"--model", "0x20"});
  ASSERT_FALSE(path.isEmpty()) << process.standardError().toStdString();
  test::DeviceScreenRig rig({}, {path});
  auto* ports = rig.find<QComboBox>(QStringLiteral("devicePorts"));
  auto* connect = rig.find<QPushButton>(QStringLiteral("deviceConnectUsb"));
  EXPECT_FALSE(connect->isVisible());  // nothing chosen yet
  ports->setCurrentIndex(0);
  Q_EMIT ports->activated(0);
  ASSERT_TRUE(connect->isVisible());
  QTest::mouseClick(connect, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return rig.connection->state().phase == ConnectionPhase::error; }));
  EXPECT_EQ(rig.find<QLabel>(QStringLiteral("deviceErrorText"))->text(),
            QStringLiteral("Unsupported device: 0x20"));
  EXPECT_EQ(rig.find<QLabel>(QStringLiteral("deviceErrorTarget"))->text(),
            QStringLiteral("Failed to connect to %1. Check the port and try again, or select another port.")
                .arg(path));
  EXPECT_FALSE(rig.find<QLabel>(QStringLiteral("devicePermissionHint"))->isVisible());

  // Back to the choice: the port is still listed and can be chosen again.
  QTest::mouseClick(rig.find<QPushButton>(QStringLiteral("deviceErrorSelectAnother")), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return rig.connection->state().phase == ConnectionPhase::idle; }));
  EXPECT_EQ(ports->count(), 1);
}

// A stock GRBL board talks at 115200: chosen on the page for its port, remembered for it, and the
// board then connects as a plain GRBL engraver.
TEST(DevicePagePtyTest, ThePortsLineSpeedIsChosenOnThePageAndAPlainGrblBoardConnectsAtIt) {
  test::EngraverSimProcess process;
  const QString path = process.start({"--model", "plain"});
  ASSERT_FALSE(path.isEmpty()) << process.standardError().toStdString();
  test::DeviceScreenRig rig({}, {path});
  auto* ports = rig.find<QComboBox>(QStringLiteral("devicePorts"));
  auto* baud = rig.find<QComboBox>(QStringLiteral("deviceBaudRate"));
  EXPECT_FALSE(baud->isVisible());  // no port chosen yet
  ports->setCurrentIndex(0);
  Q_EMIT ports->activated(0);
  ASSERT_TRUE(baud->isVisible());
  EXPECT_EQ(baud->currentData().toInt(), 57600);  // the maker's boards, until told otherwise

  const int grbl = baud->findData(115200);
  ASSERT_GE(grbl, 0);
  EXPECT_EQ(baud->itemText(grbl), QStringLiteral("115200 (GRBL)"));
  baud->setCurrentIndex(grbl);
  Q_EMIT baud->activated(grbl);
  EXPECT_EQ(rig.settings->state().serialBaudRate(path), 115200);

  QTest::mouseClick(rig.find<QPushButton>(QStringLiteral("deviceConnectUsb")), Qt::LeftButton);
  // The maker's identification is tried five times before the plain board is probed for.
  ASSERT_TRUE(test::waitUntil([&] { return rig.connection->state().phase == ConnectionPhase::connected; },
                              std::chrono::seconds(30)))
      << rig.connection->state().statusText.value_or(QString()).toStdString();
  EXPECT_TRUE(rig.connection->state().genericGrbl());
}

}  // namespace
}  // namespace orbel
