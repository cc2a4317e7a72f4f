/*
 * Checks the RUVA flash frame builders that erase device flash, write an image in blocks and set
 * the application record, together with the device-side readers that parse those payloads back and
 * the result-frame parser. The builders give RuvaFrame values with command 0x30 and version 0. The
 * tests compare exact payload bytes and then round-trip them through the tryParse readers, which
 * return nullopt for payloads of the wrong size or kind.
 */
#include <gtest/gtest.h>

#include "connection/protocol/ruva/flash_frames.h"

namespace orbel {
namespace {

TEST(FlashFramesTest, EraseAndSetAppLayOutTheirPayloads) {
  const RuvaFrame erase = buildEraseFlash(0x08004000, 1000);
  EXPECT_EQ(erase.cmd, 0x30);
  EXPECT_EQ(erase.ver, 0);
  EXPECT_EQ(erase.tail, RuvaFrameTail::fixed);
  // After a four-byte header the address and length are little-endian: 0x08004000 appears as
  // 00400008 and 1000 (0x3E8) as e8030000.
  EXPECT_EQ(erase.payload.toHex(), QByteArray("0100000000400008e8030000"));

  RuvaSetAppRequest request;
  request.eraseEeprom = true;
  request.appCode = 3;
  request.version = {1, 2, 259};  // only the low byte of each part goes out
  request.flashAddr = 0x10000;
  request.length = 0x1234;
  request.checkCode = 0xA1B2C3D4;
  request.hwLowest = {1, 0, 0};
  request.hwHighest = {2, 3, 0};
  // 259 is 0x103, so its byte on the wire is 03, which is why the request read back below expects
  // 3.
  const RuvaFrame setApp = buildSetApp(request);
  EXPECT_EQ(setApp.cmd, 0x30);
  // The same little-endian order holds here: length 0x1234 appears as 34120000 and checkCode
  // 0xA1B2C3D4 as d4c3b2a1.
  EXPECT_EQ(setApp.payload.toHex(), QByteArray("0300000103010203"
                                               "00000100"
                                               "34120000"
                                               "d4c3b2a1"
                                               "000000090909010000020300"));
  // The device reads back what the host meant, the version bytes as they went out.
  RuvaSetAppRequest wire = request;
  wire.version = {1, 2, 3};
  EXPECT_EQ(tryParseSetApp(setApp.payload), wire);
  EXPECT_EQ(tryParseFlashErase(erase.payload), (RuvaFlashErase{0x08004000, 1000}));
}

// A 1000-byte image rounds up to four 256-byte blocks (1024 bytes), with the 24 padding bytes set
// to 0xFF. Each payload is 268 bytes, a 12-byte header plus 256 data bytes, and encodes to 273
// bytes. Bytes 8 to 11 hold the block size 256 little-endian, and block addresses step by 0x100
// from the base.
TEST(FlashFramesTest, WriteFramesCutThePaddedImageInto256ByteBlocks) {
  QByteArray image(1000, '\0');
  for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 1);
  const std::vector<RuvaFrame> frames = buildWriteFlashFrames(image, 0x4000);
  ASSERT_EQ(frames.size(), 4u);
  QByteArray reassembled;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].payload.size(), 268);
    EXPECT_EQ(frames[i].encode().size(), 273);
    const auto write = tryParseFlashWrite(frames[i].payload);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->flashAddr, 0x4000u + 0x100u * i);
    EXPECT_EQ(frames[i].payload.sliced(8, 4).toHex(), QByteArray("00010000"));
    reassembled += write->block;
  }
  EXPECT_EQ(reassembled.first(1000), image);
  EXPECT_EQ(reassembled.sliced(1000), QByteArray(24, char(0xFF)));

  // An empty image gives no frames at all rather than one all-padding block.
  EXPECT_TRUE(buildWriteFlashFrames({}, 0).empty());
  EXPECT_EQ(buildWriteFlashFrames(QByteArray(512, 'x'), 0).size(), 2u);  // no empty padding frame
}

// As the rows pair 01 with erase and 03 with setApp, the first payload byte names the operation
// and the second is a signed result. A frame with another command, another operation or fewer than
// two payload bytes is not a result, while trailing bytes beyond two, as in 037f00, are accepted.
// isFlashResultFrame must agree with parseFlashResult returning a value.
TEST(FlashFramesTest, ResultFramesReadAsSignedCodesOfTheirOperationOnly) {
  struct Row {
    const char* name;
    RuvaFrame frame;
    std::uint8_t op;
    std::optional<int> result;
  };
  const std::vector<Row> rows = {
      {"success", buildFlashResult(RuvaFlashOp::erase, 0), RuvaFlashOp::erase, 0},
      {"0xFF is -1", RuvaFrame{0x30, 0, QByteArray::fromHex("01ff"), {}}, RuvaFlashOp::erase, -1},
      {"0x80 is -128", RuvaFrame{0x30, 0, QByteArray::fromHex("0380"), {}}, RuvaFlashOp::setApp, -128},
      {"0x7F positive", RuvaFrame{0x30, 0, QByteArray::fromHex("037f00"), {}}, RuvaFlashOp::setApp, 127},
      {"other operation", buildFlashResult(RuvaFlashOp::erase, 0), RuvaFlashOp::setApp, std::nullopt},
      {"too short", RuvaFrame{0x30, 0, QByteArray::fromHex("01"), {}}, RuvaFlashOp::erase, std::nullopt},
      {"other command", RuvaFrame{0x10, 0, QByteArray::fromHex("0100"), {}}, RuvaFlashOp::erase,
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parseFlashResult(row.frame, row.op), row.result);
    EXPECT_EQ(isFlashResultFrame(row.frame, row.op), row.result.has_value());
  }
}

TEST(FlashFramesTest, DeviceReadersRefuseMisshapenPayloads) {
  // Each reader demands the exact shape of its kind of payload. A write whose declared size
  // disagrees with its data, a write cut to 200 bytes, an 11-byte erase payload, an erase payload
  // given to the set-app reader and a set-app payload with one extra byte are all refused.
  QByteArray write = buildWriteFlashFrames(QByteArray(10, 'a'), 0)[0].payload;
  QByteArray badLength = write;
  badLength[9] = 0x02;  // declares 512 bytes
  EXPECT_FALSE(tryParseFlashWrite(badLength));
  EXPECT_FALSE(tryParseFlashWrite(write.first(200)));
  EXPECT_FALSE(tryParseFlashErase(write));
  EXPECT_FALSE(tryParseFlashErase(buildEraseFlash(0, 1).payload.first(11)));
  EXPECT_FALSE(tryParseSetApp(buildEraseFlash(0, 1).payload));
  EXPECT_FALSE(tryParseSetApp(QByteArray(buildSetApp({}).payload).append(char(0))));
}

}  // namespace
}  // namespace orbel
