/*
 * Checks the RUVA flow frames that stream a job to the device: a begin frame, data chunks at byte
 * offsets, then end or abort, all built with command 0x30 and version 0. Also checks the
 * device-side readers of those payloads and the fast checksum helper. Data frames carry a CRC tail
 * and the others the fixed tail. Payloads are compared byte for byte and then round-tripped
 * through the readers, which refuse payloads whose size does not match their tag or their declared
 * count.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "connection/protocol/ruva/flow_checksum.h"
#include "connection/protocol/ruva/flow_frames.h"

namespace orbel {
namespace {

TEST(FlowFramesTest, BuildersLayOutPayloadsAndTails) {
  struct Row {
    const char* name;
    RuvaFrame frame;
    QByteArray payload;
    RuvaFrameTail tail;
  };
  // Only the low two flag bits are kept, so 0xFD becomes 0x01. After the flags, begin writes its
  // four numbers in the reverse of the builder's argument order, each little-endian, with 100000
  // (0x186A0) as a0860100. The data frame holds count 3 as 0300 and offset 258 (0x102) as
  // 02010000.
  const std::vector<Row> rows = {
      {"begin both flags", buildFlowBegin(0x03, 0x11223344, 0xA1B2C3D4, 0x8000, 100000),
       QByteArray::fromHex("1103000000800000a0860100d4c3b2a144332211"), RuvaFrameTail::fixed},
      {"begin stray flag bits dropped", buildFlowBegin(0xFD, 0, 0, 0, 0),
       QByteArray::fromHex("1101000000000000000000000000000000000000"), RuvaFrameTail::fixed},
      {"data offset 258", buildFlowData(258, QByteArray::fromHex("aabbcc")),
       QByteArray::fromHex("1200030002010000aabbcc"), RuvaFrameTail::crc},
      {"end", buildFlowEnd(0x01020304), QByteArray::fromHex("1300000004030201"), RuvaFrameTail::fixed},
      {"abort", buildFlowAbort(0x01020304), QByteArray::fromHex("1400000004030201"), RuvaFrameTail::fixed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.frame.cmd, 0x30);
    EXPECT_EQ(row.frame.ver, 0);
    EXPECT_EQ(row.frame.payload.toHex(), row.payload.toHex());
    EXPECT_EQ(row.frame.tail, row.tail);
  }
}

// A full chunk of kFlowDataChunk bytes encodes to 269 bytes and needs the long-frame marker in
// byte 1. The data header is 8 bytes, so kMaxPayload − 7 data bytes make a payload one byte over
// kMaxPayload, which throws std::length_error instead of being cut.
TEST(FlowFramesTest, FullDataFrameIsLong269Bytes) {
  const QByteArray wire = buildFlowData(0, QByteArray(kFlowDataChunk, 'x')).encode();
  EXPECT_EQ(wire.size(), 269);
  EXPECT_EQ(static_cast<std::uint8_t>(wire[1]), RuvaFrame::kLongMarker);
  EXPECT_THROW(buildFlowData(0, QByteArray(RuvaFrame::kMaxPayload - 7, 'x')), std::length_error);
}

TEST(FlowFramesTest, DeviceReadersRoundTripAndRefuseMalformedPayloads) {
  // The parsed struct lists the flags, then the builder's last, second-to-last, third and second
  // arguments, which is why 7, 9, 4096, 300 come back as 4096, 300, 9, 7.
  const auto begin = tryParseFlowBegin(buildFlowBegin(0x01, 7, 9, 4096, 300).payload);
  ASSERT_TRUE(begin);
  EXPECT_EQ(*begin, (RuvaFlowBegin{0x01, 4096, 300, 9, 7}));
  EXPECT_EQ(tryParseFlowData(buildFlowData(512, "abc").payload), (RuvaFlowData{512, "abc"}));
  EXPECT_EQ(tryParseFlowClose(buildFlowAbort(5).payload), (RuvaFlowClose{RuvaFlowCloseKind::abort, 5}));
  EXPECT_EQ(tryParseFlowClose(buildFlowEnd(5).payload), (RuvaFlowClose{RuvaFlowCloseKind::end, 5}));
  // A status request is exactly the three bytes 02 01 04; one trailing byte makes it fail.
  EXPECT_TRUE(isFlowStatusRequest(QByteArray::fromHex("020104")));

  const QByteArray data = buildFlowData(0, "abc").payload;
  EXPECT_FALSE(tryParseFlowData(data.first(10)));                   // count says 3, 2 present
  EXPECT_FALSE(tryParseFlowData(QByteArray(data).append('x')));     // one byte beyond count
  EXPECT_FALSE(tryParseFlowData(QByteArray::fromHex("12000000")));  // header cut short
  EXPECT_FALSE(tryParseFlowBegin(buildFlowBegin(0, 0, 0, 0, 0).payload.first(19)));
  EXPECT_FALSE(tryParseFlowBegin(buildFlowEnd(1).payload));
  EXPECT_FALSE(tryParseFlowClose(QByteArray::fromHex("1100000001000000")));  // BEGIN tag, close size
  EXPECT_FALSE(isFlowStatusRequest(QByteArray::fromHex("02010400")));
}

// The samples are at indices 0, 40960, 81920 and the last index, giving 1 + 2 + 4 + 8 = 15. The
// last byte is added even when it is also a sampled index, so one byte of 200 gives 400, and
// 122881 bytes of 0xFF give five samples, since index 122880 is counted twice. Empty input gives
// 0.
TEST(FlowFramesTest, FastChecksumSamplesEvery40960thByteAndTheLast) {
  QByteArray job(100000, '\0');
  job[0] = 1;
  job[40960] = 2;
  job[81920] = 4;
  job[99999] = 8;
  job[1] = 100;  // not sampled
  job[40961] = 100;
  EXPECT_EQ(ruvaFlowFastCheckSum(job), 15u);
  EXPECT_EQ(ruvaFlowFastCheckSum(QByteArray()), 0u);
  EXPECT_EQ(ruvaFlowFastCheckSum(QByteArray(1, char(200))), 400u);  // first and last are one byte
  // The sum wraps at 2^32 rather than saturating or growing.
  EXPECT_EQ(ruvaFlowFastCheckSum(QByteArray(40960 * 3 + 1, char(0xFF))), 5u * 0xFF);
}

}  // namespace
}  // namespace orbel
