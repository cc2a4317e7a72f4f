#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/ruva_app_info.h"

namespace orbel {

// Why a board cannot take offline jobs.
enum class FlowUnsupportedReason { noAppInfo, firmwareTooOld, noFlash, noFlashInfo };

// The member name, as log lines show it.
QString toString(FlowUnsupportedReason reason);

// The first reason that holds, in the order: no application table; no bundle, a legacy bundle
// (channel 0 or 255, a version part above 10) or one below v3.0.0; no serial flash; valid size
// or block size not reported. None when offline jobs can be used.
std::optional<FlowUnsupportedReason> flowUnsupportedReason(const std::optional<RuvaAppInfo>& appInfo,
                                                           std::int64_t sFlashSize,
                                                           std::optional<std::int64_t> sFlashValidSize,
                                                           std::optional<std::int64_t> blockSize);

}  // namespace orbel
