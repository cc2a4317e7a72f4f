/*
 * Maps an offline upload failure to a message for the user, based on the exception's dynamic type.
 * The checks run from the most specific flow exceptions, through the general flow exception, to
 * any std::exception. Errors reported by the device get a fixed text for each known code. Every
 * other case falls back to a generic write-failure prefix followed by the error's own description.
 */
#include "features/device/offline_job_failure_text.h"

#include "connection/device/device_errors.h"
#include "connection/device/flow_writer_errors.h"

namespace orbel {

namespace {

QString deviceErrorText(RuvaFlowError error) {
  switch (error) {
    case RuvaFlowError::verify:
      return QStringLiteral("您的设备存储器可能存在坏块，请进行一次全盘存储器测试，或者再试一次。");
    case RuvaFlowError::checkSum:
      return QStringLiteral("数据校验不通过，传输过程中可能出错了，请再试一次。");
    case RuvaFlowError::appBusy:
      return QStringLiteral("设备正忙（GRBL 未运行，或正在录制 / 脱机工作中），请等设备空闲后再试。");
    case RuvaFlowError::noSpace:
      return QStringLiteral("设备存储空间不足，请改用在线工作。");
    case RuvaFlowError::noFlash:
      return QStringLiteral("设备没有可用的存储器，请改用在线工作。");
    case RuvaFlowError::addr:
      return QStringLiteral("起始地址未对齐（内部错误），请再试一次。");
    case RuvaFlowError::tag:
      return QStringLiteral("设备会话已失效（可能重启过），请再试一次。");
    // Codes without a fixed text get the prefix followed by ruvaFlowErrorText.
    default:
      return QStringLiteral("写入失败：") + ruvaFlowErrorText(error);
  }
}

}  // namespace

QString offlineJobFailureText(const std::exception& error) {
  if (const auto* timeout = dynamic_cast<const FlowTimeoutException*>(&error)) {
    return QStringLiteral("设备响应超时：") + timeout->message();
  }
  if (const auto* notResumable = dynamic_cast<const FlowNotResumableException*>(&error)) {
    return QStringLiteral("重连后无法接续上传（") + notResumable->message() +
           QStringLiteral("），请重新开始。");
  }
  if (dynamic_cast<const FlowLinkLostException*>(&error)) return QStringLiteral("连接已断开。");
  if (const auto* device = dynamic_cast<const FlowDeviceException*>(&error)) {
    return deviceErrorText(device->error());
  }
  // The generic FlowException test comes after the specific ones, so it only catches what they did
  // not.
  if (const auto* flow = dynamic_cast<const FlowException*>(&error)) {
    return QStringLiteral("写入失败：") + flow->toString();
  }
  return QStringLiteral("写入失败：") + describeError(error);
}

}  // namespace orbel
