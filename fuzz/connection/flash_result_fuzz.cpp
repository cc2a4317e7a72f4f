// Property: any bytes, taken as a frame from the board (decoded from the wire or as a bare
// payload under command 0x30), read as a flash result or as none without crashing or throwing;
// a result exists exactly when the frame answers that operation, and it lies in -128..127. The
// device-side readers of the same bytes never crash, and what they read builds back to the same
// payload.
#include <cstdint>
#include <cstdlib>

#include "connection/protocol/ruva/flash_frames.h"

namespace {

void checkResults(const orbel::RuvaFrame& frame) {
  using namespace orbel;
  for (const std::uint8_t op : {RuvaFlashOp::erase, RuvaFlashOp::write, RuvaFlashOp::setApp}) {
    const auto result = parseFlashResult(frame, op);
    if (result.has_value() != isFlashResultFrame(frame, op)) std::abort();
    if (result && (*result < -128 || *result > 127)) std::abort();
    if (result && parseFlashResult(buildFlashResult(op, *result), op) != result) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  checkResults(RuvaFrame{0x30, 0, bytes, RuvaFrameTail::fixed});
  if (const auto frame = RuvaFrame::tryDecode(bytes)) checkResults(*frame);

  if (const auto erase = tryParseFlashErase(bytes)) {
    if (buildEraseFlash(erase->flashAddr, erase->length).payload.sliced(4) != bytes.sliced(4)) std::abort();
  }
  if (const auto write = tryParseFlashWrite(bytes)) {
    if (write->block.size() != kFlashBlock) std::abort();
    const auto frames = buildWriteFlashFrames(write->block, write->flashAddr);
    if (frames.size() != 1 || frames[0].payload.sliced(4) != bytes.sliced(4)) std::abort();
  }
  if (const auto setApp = tryParseSetApp(bytes)) {
    if (tryParseSetApp(buildSetApp(*setApp).payload) != setApp) std::abort();
  }
  return 0;
}
