/*
 * Simulates the MCU's update flash as a 0xFF-filled byte array for the region that starts at
 * mcuFlashBase, along with the erase, write and set-app requests that handle() dispatches. Each
 * request made outside the system application is refused and recorded as a violation. Erase and
 * set-app answer with a result frame scheduled through the later hook, while write sends none.
 * Set-app recomputes the check code over the flash, and on a match it records the request, reports
 * the application through the hooks and, for the system image, schedules a restart.
 */
#include "sim/flash_device.h"

#include "connection/protocol/ruva/ruva_crc.h"

namespace orbel::sim {

namespace {
// For example, 255 gives "0xFF".
QString hex(std::uint64_t value) {
  return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}
}  // namespace

FlashDevice::FlashDevice(const SimConfig& config, Hooks hooks)
    : config_(config),
      hooks_(std::move(hooks)),
      flash_(static_cast<qsizetype>(std::max<std::int64_t>(0, config.mcuFlashSize)), char(0xFF)) {}

std::uint32_t FlashDevice::checkCodeOf(QByteArrayView image) {
  // The bitwise complement of the RUVA CRC-32 of the image.
  return ~ruvaCrc32(image);
}

bool FlashDevice::inFlash(std::uint64_t address, std::uint64_t length) const {
  const std::uint64_t base = config_.mcuFlashBase;
  // For example, with base 0x1000 and 0x100 bytes of flash, address 0x10F0 with length 0x10 fits
  // and length 0x11 does not.
  return address >= base && address + length <= base + static_cast<std::uint64_t>(flash_.size());
}

QByteArray FlashDevice::contents(std::uint32_t address, std::uint32_t length) const {
  QByteArray out(static_cast<qsizetype>(length), char(0xFF));
  // Each byte is checked on its own, so a range partly outside the flash still yields length
  // bytes, with 0xFF outside.
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint64_t at = std::uint64_t{address} + i;
    if (inFlash(at, 1)) out[i] = flash_[static_cast<qsizetype>(at - config_.mcuFlashBase)];
  }
  return out;
}

void FlashDevice::answer(std::uint8_t op, int result, SimDuration after) {
  // The result frame is built and sent only when the timer fires.
  hooks_.later(after, [this, op, result] { hooks_.send(buildFlashResult(op, result)); });
}

void FlashDevice::handle(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  const auto op = static_cast<std::uint8_t>(p[0]);
  const bool inSystem = hooks_.app() == app_code::system;
  if (const auto erase = tryParseFlashErase(p)) {
    // Refused erase and set-app requests are answered at once with kNotInSystem; a refused write
    // only records the violation.
    if (!inSystem) {
      hooks_.violation(QStringLiteral("flash erase outside the system application"));
      return answer(op, kNotInSystem, {});
    }
    return this->erase(*erase);
  }
  if (const auto write = tryParseFlashWrite(p)) {
    if (!inSystem) return hooks_.violation(QStringLiteral("flash write outside the system application"));
    return this->write(*write);
  }
  if (const auto set = tryParseSetApp(p)) {
    if (!inSystem) {
      hooks_.violation(QStringLiteral("set app outside the system application"));
      return answer(op, kNotInSystem, {});
    }
    return setApp(*set);
  }
  hooks_.violation(QStringLiteral("malformed flash frame: %1").arg(QString::fromLatin1(p.toHex(' '))));
}

void FlashDevice::erase(const RuvaFlashErase& request) {
  // Counted before any check, so refused erases count too.
  ++counts_.erases;
  if (!inFlash(request.flashAddr, request.length)) {
    hooks_.violation(QStringLiteral("flash erase outside the flash: %1 + %2")
                         .arg(hex(request.flashAddr))
                         .arg(request.length));
    return answer(RuvaFlashOp::erase, kOutOfRange, kEraseTime);
  }
  // Whole 256-byte pages: what a real part erases.
  const std::uint64_t base = config_.mcuFlashBase;
  // Rounds out to whole blocks. For example, offset 300 and length 100 with 256-byte blocks give
  // from 256 and to (300+100+255)/256*256 = 512, clipped to the flash size.
  const std::uint64_t from = (request.flashAddr - base) / kFlashBlock * kFlashBlock;
  const std::uint64_t to = std::min<std::uint64_t>(
      (request.flashAddr - base + request.length + kFlashBlock - 1) / kFlashBlock * kFlashBlock,
      static_cast<std::uint64_t>(flash_.size()));
  for (std::uint64_t i = from; i < to; ++i) flash_[static_cast<qsizetype>(i)] = char(0xFF);
  answer(RuvaFlashOp::erase, kOk, kEraseTime);
}

void FlashDevice::write(const RuvaFlashWrite& request) {
  ++counts_.writes;
  // The whole block must lie inside the flash.
  if (!inFlash(request.flashAddr, kFlashBlock)) {
    return hooks_.violation(
        QStringLiteral("flash write outside the flash at %1").arg(hex(request.flashAddr)));
  }
  const qsizetype at = static_cast<qsizetype>(request.flashAddr - config_.mcuFlashBase);
  for (qsizetype i = 0; i < kFlashBlock; ++i) {
    // A single non-0xFF byte in the target block refuses the whole write and leaves the flash
    // unchanged.
    if (static_cast<std::uint8_t>(flash_[at + i]) != 0xFF) {
      return hooks_.violation(
          QStringLiteral("flash write over unerased bytes at %1").arg(hex(request.flashAddr)));
    }
  }
  flash_.replace(at, kFlashBlock, request.block);
}

void FlashDevice::setApp(const RuvaSetAppRequest& request) {
  ++counts_.setApps;
  if (request.appCode < app_code::system || request.appCode > app_code::grbl) {
    return answer(RuvaFlashOp::setApp, kUnknownApp, {});
  }
  if (!inFlash(request.flashAddr, request.length)) return answer(RuvaFlashOp::setApp, kOutOfRange, {});
  // The check runs over the flash as written, with 0xFF for any byte outside it.
  const std::uint32_t computed = checkCodeOf(contents(request.flashAddr, request.length));
  // A range that does not hold the image leaves the running firmware as it was.
  if (computed != request.checkCode) return answer(RuvaFlashOp::setApp, kCheckMismatch, {});
  accepted_.push_back(request);
  // With flashWrongCheckCode set, the reported value differs from the computed one by a fixed XOR,
  // while acceptance above still used the true value.
  const std::uint32_t reported = config_.flashWrongCheckCode ? computed ^ 0x5A5A5A5Au : computed;
  hooks_.setApp(request.appCode, request.version.major & 0xFF, request.version.minor & 0xFF,
                request.version.patch & 0xFF, reported);
  const bool system = request.appCode == app_code::system;
  // With flashRestartUnanswered set, a system image gets no kOk reply, only the restart.
  if (!system || !config_.flashRestartUnanswered) answer(RuvaFlashOp::setApp, kOk, {});
  if (system) {
    // The restart count rises only when the delayed restart actually runs.
    hooks_.later(kRestartDelay, [this] {
      ++counts_.restarts;
      hooks_.restart();
    });
  }
}

}  // namespace orbel::sim
