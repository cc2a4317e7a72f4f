/*
 * Tests the Ruva wire format and the byte helpers it is built on. Encoded frames are checked byte
 * for byte: a leading FF, a marker and length that together give the total size, one byte for
 * command and version, the payload, and a tail that is either fixed or a CRC byte. Decoding is
 * checked against good frames and malformed input, and a good frame must round-trip through encode
 * and decode. The CRC, the little-endian readers and writer, and hex text are checked directly.
 */
#include "connection/protocol/ruva/ruva_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/protocol/ruva/ruva_crc.h"

namespace orbel {
namespace {

QByteArray hex(const char* text) {
  return QByteArray::fromHex(text);
}

// The CRC of "123456789" is the CRC-32/MPEG-2 check value, and the tail is its low byte, E7. An
// empty input gives the initial value unchanged.
TEST(RuvaCrcTest, CheckValueOfMpeg2) {
  EXPECT_EQ(ruvaCrc32("123456789"), 0x0376E6E7u);
  EXPECT_EQ(ruvaCrcTail("123456789"), 0xE7);
  EXPECT_EQ(ruvaCrc32(QByteArrayView()), 0xFFFFFFFFu);
}

// The total frame size is the payload plus 5. Marker AA covers totals up to 255, with the length
// byte equal to the total. Marker AB covers 256 to 511, with the length byte equal to total minus
// 256. For example, a payload of 268 gives a total of 273 and a length byte of 0x11.
TEST(RuvaFrameTest, EncodeChoosesMarkerAndLengthByTotal) {
  struct Case {
    int payload;
    std::uint8_t marker;
    std::uint8_t length;
  };
  const std::vector<Case> cases{
      {0, 0xAA, 0x05}, {250, 0xAA, 0xFF}, {251, 0xAB, 0x00}, {268, 0xAB, 0x11}, {506, 0xAB, 0xFF}};
  for (const Case& c : cases) {
    // The command byte 0x30 and version 0 share one wire byte, so these frames decode to the same
    // values they were built from.
    const RuvaFrame frame{0x30, 0, QByteArray(c.payload, '\x12'), RuvaFrameTail::fixed};
    const QByteArray wire = frame.encode();
    ASSERT_EQ(wire.size(), c.payload + 5) << c.payload;
    EXPECT_EQ(static_cast<std::uint8_t>(wire[1]), c.marker) << c.payload;
    EXPECT_EQ(static_cast<std::uint8_t>(wire[2]), c.length) << c.payload;
    // A frame without payload is below the 6 bytes a device frame has at least.
    if (c.payload > 0) EXPECT_EQ(RuvaFrame::tryDecode(wire), frame) << c.payload;
  }
}

// A 507-byte payload makes a total of 512, which neither marker can express. Encoding throws
// rather than letting the length byte wrap to 0.
TEST(RuvaFrameTest, OversizedPayloadIsRefusedNotWrapped) {
  const RuvaFrame frame{0x30, 0, QByteArray(507, '\0'), RuvaFrameTail::fixed};
  EXPECT_THROW(frame.encode(), std::length_error);
}

TEST(RuvaFrameTest, CrcTailCoversMarkerThroughPayload) {
  const RuvaFrame frame{0x30, 0, hex("120003000201000041 4243"), RuvaFrameTail::crc};
  const QByteArray wire = frame.encode();
  // The CRC tail is computed over everything after the leading FF and before the tail itself.
  EXPECT_EQ(static_cast<std::uint8_t>(wire.back()), ruvaCrcTail(wire.sliced(1, wire.size() - 2)));
}

// Each command's encoded frame must match these exact bytes. In the bundle-info row, CB 01 04 00
// is code 203 followed by version 1.4.0.
TEST(RuvaFrameTest, CommandTableOnTheWire) {
  struct Case {
    RuvaFrame frame;
    const char* wire;
  };
  const std::vector<Case> cases{
      {buildIdentify(), "FFAA0801015AA555"},
      {buildReadSystemStatus(), "FFAA081001100055"},
      {buildReadBaseInfo(), "FFAA081001010055"},
      {buildReadExtendedInfo(), "FFAA081001020055"},
      {buildReadAppInfo(), "FFAA081001080055"},
      {buildReadFlowStatus(), "FFAA081002010455"},
      {buildSwitchApp(RuvaDeviceApp::grbl), "FFAA082001030055"},
      {buildPowerControl(), "FFAA082002010055"},
      {buildSetBundleInfo(203, RuvaVersion{1, 4, 0}), "FFAA0A2008CB01040055"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.frame.encode(), hex(c.wire)) << c.wire;
}

// The fourth byte is command | version: 0x13 decodes to command 0x10 with version 3. A frame whose
// first byte is not FF, or whose marker is neither AA nor AB, is refused.
TEST(RuvaFrameTest, TryDecode) {
  struct Case {
    const char* bytes;
    std::optional<RuvaFrame> expected;
  };
  const std::vector<Case> cases{
      {"FFAA06100755", RuvaFrame{0x10, 0, hex("07"), RuvaFrameTail::fixed}},
      {"FFAA06130755", RuvaFrame{0x10, 3, hex("07"), RuvaFrameTail::fixed}},
      {"FFAA0610075599", RuvaFrame{0x10, 0, hex("07"), RuvaFrameTail::fixed}},  // bytes beyond ignored
      {"FFAA06100756", std::nullopt},                                           // wrong tail
      {"FFAA051055", std::nullopt},                                             // shorter than 6
      {"FFAA05100755", std::nullopt},                                           // declared total below 6
      {"FFAA07100755", std::nullopt},                                           // declares more than given
      {"FEAA06100755", std::nullopt},
      {"FFAC06100755", std::nullopt},
      {"FFAB06100755", std::nullopt},  // 262 declared, 6 given
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RuvaFrame::tryDecode(hex(c.bytes)), c.expected) << c.bytes;
}

TEST(ByteUtilsTest, ReadersWriterAndHex) {
  const QByteArray bytes = hex("0102030405FF");
  EXPECT_EQ(getUint16LE(bytes, 0), 0x0201);
  EXPECT_EQ(getUint32LE(bytes, 1), 0x05040302u);
  // NUL bytes are kept in the text; they are not treated as a terminator.
  EXPECT_EQ(getUtf8(QByteArray("ab\0\0", 4), 0, 4), QStringLiteral("ab") + QChar(0) + QChar(0));
  // A lone 0xFF byte is expected to come back as U+00FF.
  EXPECT_EQ(getUtf8(bytes, 5, 1), QString(QChar(0xFF)));
  // Reading four bytes at offset 3 of a 6-byte buffer runs past the end and throws. A negative
  // offset and a span past the end also throw.
  EXPECT_THROW(getUint32LE(bytes, 3), std::out_of_range);
  EXPECT_THROW(getUint16LE(bytes, -1), std::out_of_range);
  EXPECT_THROW(getUtf8(bytes, 4, 3), std::out_of_range);
  EXPECT_EQ(toHex(hex("FFAA06")), QStringLiteral("FF AA 06"));
  EXPECT_EQ(toHex(QByteArray()), QString());

  // Each add returns the writer, so calls chain. Multi-byte values are written low byte first.
  LittleEndianWriter w;
  w.addUint16LE(0x1234).addUint32LE(0xA1B2C3D4).addAll(hex("09"));
  EXPECT_EQ(w.bytes(), hex("3412D4C3B2A109"));
}

}  // namespace
}  // namespace orbel
