/*
 * Maps flow error codes between their wire integers and the enum, and gives each member a log name
 * and a Chinese description. The wire code is the enum's ordinal, so the order of the members must
 * match the device's numbering.
 */
#include "connection/protocol/ruva/flow_error.h"

namespace orbel {

RuvaFlowError ruvaFlowErrorFromCode(int code) {
  // Codes 0 to 9 (tag is the last member) cast straight to a member, while -1 or 10 fall back to
  // none instead of producing an out-of-range enum value.
  if (code < 0 || code > static_cast<int>(RuvaFlowError::tag)) return RuvaFlowError::none;
  return static_cast<RuvaFlowError>(code);
}

int ruvaFlowErrorCode(RuvaFlowError error) {
  return static_cast<int>(error);
}

QString toString(RuvaFlowError error) {
  switch (error) {
    case RuvaFlowError::none:
      return QStringLiteral("none");
    case RuvaFlowError::gap:
      return QStringLiteral("gap");
    case RuvaFlowError::overflow:
      return QStringLiteral("overflow");
    case RuvaFlowError::noSpace:
      return QStringLiteral("noSpace");
    case RuvaFlowError::noFlash:
      return QStringLiteral("noFlash");
    case RuvaFlowError::verify:
      return QStringLiteral("verify");
    case RuvaFlowError::checkSum:
      return QStringLiteral("checkSum");
    case RuvaFlowError::appBusy:
      return QStringLiteral("appBusy");
    case RuvaFlowError::addr:
      return QStringLiteral("addr");
    case RuvaFlowError::tag:
      return QStringLiteral("tag");
  }
  // This is reached only for a value outside the listed members, such as one cast in from an
  // unchecked integer.
  return QStringLiteral("none");
}

QString ruvaFlowErrorText(RuvaFlowError error) {
  switch (error) {
    case RuvaFlowError::none:
      return QStringLiteral("无错误");
    case RuvaFlowError::gap:
      return QStringLiteral("数据包偏移不连续");
    case RuvaFlowError::overflow:
      return QStringLiteral("设备接收缓冲溢出");
    case RuvaFlowError::noSpace:
      return QStringLiteral("设备存储空间不足");
    case RuvaFlowError::noFlash:
      return QStringLiteral("设备没有存储器");
    case RuvaFlowError::verify:
      return QStringLiteral("写时校验失败");
    case RuvaFlowError::checkSum:
      return QStringLiteral("校验和不匹配");
    case RuvaFlowError::appBusy:
      return QStringLiteral("GRBL 未运行或设备正忙");
    case RuvaFlowError::addr:
      return QStringLiteral("起始地址未按 block 对齐");
    case RuvaFlowError::tag:
      return QStringLiteral("会话标识不匹配");
  }
  // This is the same fallback as toString, for a value that no case covers.
  return QStringLiteral("无错误");
}

}  // namespace orbel
