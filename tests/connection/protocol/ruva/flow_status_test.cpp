/*
 * Checks RuvaFlowStatus, the device's answer to a flow status request, carried in a frame with
 * command 0x10. samplePayload writes one full status record and cuts it to a chosen size, so the
 * tests can probe how the parser treats short payloads. 44 bytes are required, and the optional
 * flush field is read only from 48 bytes on. The tests also cover unknown codes, the text form,
 * encoding back into a frame, and the error code catalogue.
 */
#include <gtest/gtest.h>

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/flow_status.h"
#include "connection/protocol/ruva/flow_status_parse_error.h"

namespace orbel {
namespace {

// Wraps a payload in the status answer's command with a fixed tail, as the parser expects to
// receive it.
RuvaFrame statusFrame(QByteArray payload) {
  return RuvaFrame{0x10, 0, std::move(payload), RuvaFrameTail::fixed};
}

// The full record is 56 bytes. Its first two bytes, 02 04, mark a status answer, bytes 44 to 47
// hold flush (4096), and the last 8 bytes are extra. A size of 44 ends just before flush, and 56
// still parses with the extra bytes ignored.
QByteArray samplePayload(int size) {
  LittleEndianWriter w;
  w.addUint8(0x02).addUint8(0x04).addUint8(1).addUint8(1).addUint8(0xEE).addUint8(2).addUint16LE(3);
  w.addUint32LE(3840).addUint32LE(100000).addUint32LE(2048).addUint32LE(0xDEADBEEF);
  w.addUint32LE(0x10000).addUint32LE(0x1F).addUint8(7).addUint8(9).addUint8(9).addUint8(9);
  w.addUint32LE(5000).addUint32LE(1234).addUint32LE(4096).addAll(QByteArray(8, 'z'));
  return w.takeBytes().first(size);
}

// Sizes 44 to 47 give the same status with flush absent. copyWith with only its last argument set
// adds flush = 4096 to the expected value for 48 bytes.
TEST(FlowStatusTest, ParsesEveryFieldAndFlushOnlyFrom48Bytes) {
  const auto s44 = RuvaFlowStatus::tryParse(statusFrame(samplePayload(44)));
  ASSERT_TRUE(s44);
  const RuvaFlowStatus expected{RuvaFlowState::receiving,
                                RuvaFlowError::gap,
                                RuvaWorkState::hold,
                                3,
                                3840,
                                100000,
                                2048,
                                0xDEADBEEF,
                                0x10000,
                                0x1F,
                                7,
                                5000,
                                1234,
                                std::nullopt};
  EXPECT_EQ(*s44, expected);
  EXPECT_EQ(RuvaFlowStatus::tryParse(statusFrame(samplePayload(47))), expected);
  EXPECT_EQ(RuvaFlowStatus::tryParse(statusFrame(samplePayload(48))),
            expected.copyWith({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 4096u));
  EXPECT_EQ(RuvaFlowStatus::tryParse(statusFrame(samplePayload(56)))->flush, 4096u);
}

// 43 bytes are refused. Changing the second marker byte from 04 to 05 makes the payload foreign to
// both the parser and isStatusAnswer. isStatusAnswer needs only the two marker bytes, so a 2-byte
// payload is accepted and a 1-byte one is not.
TEST(FlowStatusTest, RefusesShortOrForeignPayloadsAndMapsUnknownCodes) {
  EXPECT_FALSE(RuvaFlowStatus::tryParse(statusFrame(samplePayload(43))));
  QByteArray foreign = samplePayload(48);
  foreign[1] = 0x05;
  EXPECT_FALSE(RuvaFlowStatus::tryParse(statusFrame(foreign)));
  EXPECT_FALSE(RuvaFlowStatus::isStatusAnswer(statusFrame(foreign)));
  EXPECT_TRUE(RuvaFlowStatus::isStatusAnswer(statusFrame(samplePayload(2))));
  EXPECT_FALSE(RuvaFlowStatus::isStatusAnswer(statusFrame(samplePayload(1))));

  // Out-of-range codes in the state, error and work-state bytes do not reject the payload: they
  // map to error, none and idle.
  QByteArray odd = samplePayload(44);
  odd[2] = 7;
  odd[3] = 42;
  odd[5] = 9;
  const auto s = RuvaFlowStatus::tryParse(statusFrame(odd));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, RuvaFlowState::error);
  EXPECT_EQ(s->error, RuvaFlowError::none);
  EXPECT_EQ(s->workState, RuvaWorkState::idle);

  EXPECT_EQ(FlowStatusParseError(43).toString(),
            QStringLiteral("FlowStatusParseError(payload=43, 期望 ≥ 44)"));
}

// toString leaves flush out when it is absent and puts it after commit when present. csum is shown
// in hex and start in decimal. The round trip goes through toFrame, encode, tryDecode and
// tryParse, so the encoder and the parser must agree byte for byte, flush included.
TEST(FlowStatusTest, TextFormAndDeviceEncodingRoundTrip) {
  const RuvaFlowStatus s = *RuvaFlowStatus::tryParse(statusFrame(samplePayload(44)));
  EXPECT_EQ(s.toString(), QStringLiteral("flow(state=receiving err=gap expect=3840/100000 commit=2048 drop=3 "
                                         "csum=0x1f start=65536) work(hold 1234/5000 grbl=7)"));
  const RuvaFlowStatus withFlush = s.copyWith({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0u);
  EXPECT_EQ(withFlush.toString(),
            QStringLiteral("flow(state=receiving err=gap expect=3840/100000 commit=2048 "
                           "flush=0 drop=3 csum=0x1f start=65536) work(hold 1234/5000 "
                           "grbl=7)"));
  const auto decoded = RuvaFrame::tryDecode(withFlush.toFrame().encode());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(RuvaFlowStatus::tryParse(*decoded), withFlush);
}

// Codes 0 to 9 map one-to-one onto the error values. Codes outside that range, such as 10 and -1,
// fall back to none, and every error has both a name and a user-facing text.
TEST(FlowStatusTest, ErrorCatalogue) {
  struct Row {
    int code;
    RuvaFlowError error;
    const char* name;
    const char* text;
  };
  const std::vector<Row> rows = {
      {0, RuvaFlowError::none, "none", "无错误"},
      {1, RuvaFlowError::gap, "gap", "数据包偏移不连续"},
      {2, RuvaFlowError::overflow, "overflow", "设备接收缓冲溢出"},
      {3, RuvaFlowError::noSpace, "noSpace", "设备存储空间不足"},
      {4, RuvaFlowError::noFlash, "noFlash", "设备没有存储器"},
      {5, RuvaFlowError::verify, "verify", "写时校验失败"},
      {6, RuvaFlowError::checkSum, "checkSum", "校验和不匹配"},
      {7, RuvaFlowError::appBusy, "appBusy", "GRBL 未运行或设备正忙"},
      {8, RuvaFlowError::addr, "addr", "起始地址未按 block 对齐"},
      {9, RuvaFlowError::tag, "tag", "会话标识不匹配"},
      {10, RuvaFlowError::none, "none", "无错误"},
      {-1, RuvaFlowError::none, "none", "无错误"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(ruvaFlowErrorFromCode(row.code), row.error);
    EXPECT_EQ(toString(row.error), QString::fromUtf8(row.name));
    EXPECT_EQ(ruvaFlowErrorText(row.error), QString::fromUtf8(row.text));
  }
}

}  // namespace
}  // namespace orbel
