/*
 * Checks that offlineJobFailureText maps each exception a flow write can raise to the message
 * shown for a failed offline job. Each row pairs a callable that throws with the text expected for
 * it. The loop throws the exception, catches it as std::exception and compares the mapped text.
 * The mapping must therefore tell the failures apart from the base type alone.
 */
#include "features/device/offline_job_failure_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "connection/device/flow_writer_errors.h"
#include "connection/transport/transport_error.h"

namespace orbel {
namespace {

TEST(OfflineJobFailureTextTest, EachFailureShowsItsText) {
  // One case: a callable that must throw, and the text the mapping must give for what it throws.
  struct Row {
    std::function<void()> raise;
    QString text;
  };
  const std::vector<Row> rows = {
      {[] { throw FlowTimeoutException(QStringLiteral("等待设备保存参数超时")); },
       QStringLiteral("设备响应超时：等待设备保存参数超时")},
      {[] {
         // The expected text carries this exception's own message inside it verbatim, so the
         // detail passes through unchanged.
         throw FlowNotResumableException(QStringLiteral("设备上的会话标识与本地不符（设备可能重启过）"));
       },
       QStringLiteral("重连后无法接续上传（设备上的会话标识与本地不符（设备可能重启过）），请重新开始。")},
      {[] { throw FlowLinkLostException(QStringLiteral("port closed")); }, QStringLiteral("连接已断开。")},
      {[] { throw FlowDeviceException(RuvaFlowError::verify); },
       QStringLiteral("您的设备存储器可能存在坏块，请进行一次全盘存储器测试，或者再试一次。")},
      {[] { throw FlowDeviceException(RuvaFlowError::checkSum); },
       QStringLiteral("数据校验不通过，传输过程中可能出错了，请再试一次。")},
      {[] { throw FlowDeviceException(RuvaFlowError::appBusy); },
       QStringLiteral("设备正忙（GRBL 未运行，或正在录制 / 脱机工作中），请等设备空闲后再试。")},
      {[] { throw FlowDeviceException(RuvaFlowError::noSpace); },
       QStringLiteral("设备存储空间不足，请改用在线工作。")},
      {[] { throw FlowDeviceException(RuvaFlowError::noFlash); },
       QStringLiteral("设备没有可用的存储器，请改用在线工作。")},
      {[] { throw FlowDeviceException(RuvaFlowError::addr); },
       QStringLiteral("起始地址未对齐（内部错误），请再试一次。")},
      {[] { throw FlowDeviceException(RuvaFlowError::tag); },
       QStringLiteral("设备会话已失效（可能重启过），请再试一次。")},
      {[] { throw FlowDeviceException(RuvaFlowError::gap); },
       QStringLiteral("写入失败：") + ruvaFlowErrorText(RuvaFlowError::gap)},
      {[] { throw TransportError(QStringLiteral("端口错误")); },
       QStringLiteral("写入失败：") + TransportError(QStringLiteral("端口错误")).toString()},
  };
  // The row index is streamed into every failure message, so a broken case points at its row.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    try {
      rows[i].raise();
      // Reached only if raise() returned without throwing.
      ADD_FAILURE() << i;
    } catch (const std::exception& e) {
      // Caught through the base class only, so the mapping is tested as callers use it.
      EXPECT_EQ(offlineJobFailureText(e), rows[i].text) << i;
    }
  }
}

}  // namespace
}  // namespace orbel
