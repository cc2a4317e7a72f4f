/*
 * Tests parsing of device reply payloads into status, base-info, extended-info and app-info
 * records, using frames built by the reply helper with a chosen version byte. It also covers how a
 * bundle code and version become the log text and the screen label through a replaceable text
 * catalogue, and how app codes are named. Each parser is expected to throw std::out_of_range when
 * the payload is too short for its fixed part.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_base_info.h"
#include "connection/protocol/ruva/ruva_device_app.h"
#include "connection/protocol/ruva/ruva_extended_info.h"
#include "connection/protocol/ruva/ruva_labels.h"
#include "connection/protocol/ruva/ruva_system_status.h"

namespace orbel {
namespace {

// Builds a fixed-tail frame with command 0x10. Only the version byte and payload vary, because
// some parsers depend on the version.
RuvaFrame reply(std::uint8_t ver, QByteArray payload) {
  return RuvaFrame{0x10, ver, payload, RuvaFrameTail::fixed};
}

TEST(RuvaRecordsTest, SystemStatus) {
  const auto on = RuvaSystemStatus::parse(reply(0, QByteArray::fromHex("0110000302001F01")));
  EXPECT_EQ(on, (RuvaSystemStatus{3, true, RuvaSystemError{0x1F}}));
  const auto off = RuvaSystemStatus::parse(reply(0, QByteArray::fromHex("0110000201000000")));
  EXPECT_FALSE(off.poweredOn);
  EXPECT_EQ(off.app, 2);
  // Dropping the last byte of an otherwise valid 8-byte status payload makes parsing throw.
  EXPECT_THROW(RuvaSystemStatus::parse(reply(0, QByteArray::fromHex("01100003020000"))), std::out_of_range);
}

TEST(RuvaRecordsTest, BaseInfo) {
  // This payload is 16 bytes. Bytes 02 01 03 at offsets 5 to 7 become the hardware version, and
  // the 8 text bytes after them become the serial with trailing spaces kept.
  const auto info = RuvaBaseInfo::parse(reply(0, QByteArray::fromHex("0101000099020103") + "RV123   "));
  EXPECT_EQ(info.hardwareVersion, (RuvaVersion{2, 1, 3}));
  EXPECT_EQ(info.serial, QStringLiteral("RV123   "));
  EXPECT_THROW(RuvaBaseInfo::parse(reply(0, QByteArray(15, '\0'))), std::out_of_range);
}

// The payload is laid out as four words (mcuType at offset 4, mcuFlash at 8, sFlashSize at 12), 24
// filler bytes, then sFlashValidSize at 40 and blockSize at 44, for 48 bytes in all. The last two
// fields are read only at version 2 and only when present: version 1 drops both, and 47 bytes
// drops blockSize. With 15 bytes even the leading words do not fit, so parsing throws.
TEST(RuvaRecordsTest, ExtendedInfoFlashSizesOnlyFromVersionTwoWithFullPayload) {
  LittleEndianWriter w;
  w.addUint32LE(0).addUint32LE(0x11).addUint32LE(0x80000).addUint32LE(0x800000);
  w.addAll(QByteArray(24, ' '));
  w.addUint32LE(0x700000).addUint32LE(4096);
  const QByteArray full = w.bytes();
  ASSERT_EQ(full.size(), 48);

  const auto v2 = RuvaExtendedInfo::parse(reply(2, full));
  EXPECT_EQ(v2.mcuType, 0x11u);
  EXPECT_EQ(v2.mcuFlash, 0x80000u);
  EXPECT_EQ(v2.sFlashSize, 0x800000u);
  EXPECT_EQ(v2.sFlashValidSize, 0x700000u);
  EXPECT_EQ(v2.blockSize, 4096u);

  const auto v1 = RuvaExtendedInfo::parse(reply(1, full));
  EXPECT_FALSE(v1.sFlashValidSize);
  EXPECT_FALSE(v1.blockSize);
  EXPECT_FALSE(RuvaExtendedInfo::parse(reply(2, full.first(47))).blockSize);
  EXPECT_THROW(RuvaExtendedInfo::parse(reply(2, full.first(15))), std::out_of_range);
}

TEST(RuvaRecordsTest, AppInfoStopsAtTruncatedEntryAndLaterCodesReplace) {
  LittleEndianWriter w;
  // The header holds the current app (3, at offset 2) and the entry count (4, at offset 3). Each
  // full entry is 16 bytes: the code, three version bytes, two words, and the info word at offset
  // 12.
  w.addUint8(1).addUint8(8).addUint8(3).addUint8(4);
  auto entry = [&](int code, int major, int minor, int patch, std::uint32_t info) {
    w.addUint8(code)
        .addUint8(major)
        .addUint8(minor)
        .addUint8(patch)
        .addUint32LE(0)
        .addUint32LE(0)
        .addUint32LE(info);
  };
  entry(0, 1, 4, 0, 0x000401CB);
  entry(3, 1, 1, 8, 7);
  entry(3, 1, 2, 0, 9);  // replaces the earlier code 3
  // The fourth entry ends after its offset 11: its info word is 0, and it still counts.
  w.addUint8(1).addUint8(2).addUint8(0).addUint8(0).addUint32LE(0).addUint32LE(0);
  // Entries are keyed by code. Codes 0, 3, 3 and 1 leave three entries, and the second entry with
  // code 3 wins.
  const auto info = RuvaAppInfo::parse(reply(0, w.bytes()));
  EXPECT_EQ(info.current, 3);
  ASSERT_EQ(info.entries.size(), 3u);
  EXPECT_EQ(info.entries.at(3), (RuvaAppEntry{3, RuvaVersion{1, 2, 0}, 9}));
  EXPECT_EQ(info.entries.at(1), (RuvaAppEntry{1, RuvaVersion{2, 0, 0}, 0}));

  // A count larger than the payload stops at the first entry that is not all there.
  QByteArray lying = w.bytes();
  // Setting the count to 200 and cutting one byte leaves the fourth entry at 11 bytes. Parsing
  // stops there and keeps only codes 0 and 3. A two-byte payload cannot hold the header and
  // throws.
  lying[3] = char(200);
  lying.chop(1);
  EXPECT_EQ(RuvaAppInfo::parse(reply(0, lying)).entries.size(), 2u);
  EXPECT_THROW(RuvaAppInfo::parse(reply(0, QByteArray::fromHex("0108"))), std::out_of_range);

  // The bundle comes from the info word of the code-0 entry. An app info with no entries gives no
  // bundle.
  const auto bundle = BundleStatus::fromAppInfo(info);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(*bundle, (BundleStatus{203, RuvaVersion{1, 4, 0}}));
  EXPECT_EQ(bundle->toString(), QStringLiteral("BundleStatus(203, v1.4.0)"));
  EXPECT_FALSE(BundleStatus::fromAppInfo(RuvaAppInfo{}));
}

// Codes 200 to 254 are release builds numbered code minus 200, so 203 is release 3. Release 0
// shows only the version. Codes 100 to 199 are preview builds numbered code minus 100. Code 1 here
// is debug 1. Codes 0 and 255 are shown as outdated, and so is 203 when paired with version
// 3.11.0.
TEST(RuvaRecordsTest, BundleChannelCodingAndTexts) {
  struct Case {
    int code;
    RuvaVersion version;
    QString display;  // log text
    QString label;    // English screen text
  };
  const std::vector<Case> cases{
      {203, {1, 4, 0}, QStringLiteral("v1.4.0 正式版 3"), QStringLiteral("v1.4.0 release 3")},
      {200, {2, 0, 0}, QStringLiteral("v2.0.0"), QStringLiteral("v2.0.0")},
      {254, {3, 0, 0}, QStringLiteral("v3.0.0 正式版 54"), QStringLiteral("v3.0.0 release 54")},
      {100, {3, 1, 0}, QStringLiteral("v3.1.0 预览版 0"), QStringLiteral("v3.1.0 preview 0")},
      {199, {3, 1, 0}, QStringLiteral("v3.1.0 预览版 99"), QStringLiteral("v3.1.0 preview 99")},
      {1, {3, 1, 0}, QStringLiteral("v3.1.0 调试版 1"), QStringLiteral("v3.1.0 debug 1")},
      {0, {3, 0, 0}, QStringLiteral("旧版固件"), QStringLiteral("Outdated firmware")},
      {255, {3, 0, 0}, QStringLiteral("旧版固件"), QStringLiteral("Outdated firmware")},
      {203, {3, 11, 0}, QStringLiteral("旧版固件"), QStringLiteral("Outdated firmware")},
  };
  for (const Case& c : cases) {
    const BundleStatus status{c.code, c.version};
    EXPECT_EQ(status.display(), c.display) << c.code;
    EXPECT_EQ(bundleStatusLabel(ProtocolTexts::english(), status), c.label) << c.code;
  }
  // Info word 0x000401CB is read low byte first: CB is code 203, then 01, 04 and 00 form version
  // 1.4.0.
  EXPECT_EQ(BundleStatus::fromInfoWord(0x000401CB), (BundleStatus{203, RuvaVersion{1, 4, 0}}));
  // A channel name the catalogue does not know is shown as it stands.
  EXPECT_EQ(channelLabel(ProtocolTexts::english(), QStringLiteral("nightly")), QStringLiteral("nightly"));
}

TEST(RuvaRecordsTest, LabelsGoThroughTheCatalogueSeam) {
  // Overrides only the release name and the labelled-version format, to show that channelVersion
  // goes through the catalogue for both.
  struct Custom : ProtocolTexts {
    QString channelRelease() const override { return QStringLiteral("Ausgabe"); }
    QString channelVersionWithLabel(const QString& v, const QString& l, int n) const override {
      return l + QLatin1Char('#') + QString::number(n) + QLatin1Char('@') + v;
    }
  } texts;
  EXPECT_EQ(channelVersion(texts, QStringLiteral("release"), 2, RuvaVersion{3, 0, 1}),
            QStringLiteral("Ausgabe#2@v3.0.1"));
  // Number 0 gives the bare version, without the labelled format.
  EXPECT_EQ(channelVersion(texts, QStringLiteral("release"), 0, RuvaVersion{3, 0, 1}),
            QStringLiteral("v3.0.1"));
}

TEST(RuvaRecordsTest, AppNames) {
  EXPECT_EQ(ruvaAppName(RuvaDeviceApp::system), QStringLiteral("system"));
  EXPECT_EQ(ruvaAppName(2), QStringLiteral("ruva"));
  EXPECT_EQ(ruvaAppName(3), QStringLiteral("grbl"));
  // Codes without a name fall back to "app" followed by the number.
  EXPECT_EQ(ruvaAppName(7), QStringLiteral("app7"));
}

}  // namespace
}  // namespace orbel
