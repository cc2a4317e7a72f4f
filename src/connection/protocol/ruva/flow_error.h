#pragma once

#include <QString>

namespace orbel {

// The device's reasons for stopping a flow session. `gap` and `overflow` are recoverable by
// resending from the device's `expect`; every other one ends the upload.
enum class RuvaFlowError { none, gap, overflow, noSpace, noFlash, verify, checkSum, appBusy, addr, tag };

// The member with the given wire code; unknown codes read as `none`.
RuvaFlowError ruvaFlowErrorFromCode(int code);
int ruvaFlowErrorCode(RuvaFlowError error);
// The member name, as log lines show it.
QString toString(RuvaFlowError error);
// The description carried for logs and fallback messages.
QString ruvaFlowErrorText(RuvaFlowError error);

}  // namespace orbel
