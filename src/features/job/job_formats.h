#pragma once

#include <QString>
#include <cstdint>

#include "features/device/grbl_runtime_state.h"

namespace orbel {

// The size of a job in the start dialogs: "1023 bytes", "2 KB", "1.0 MB".
QString fmtJobSize(std::int64_t bytes);
// The compact size of the progress cards: "512", "1.5KB", "1.00MB".
QString fmtCardSize(std::int64_t bytes);
// A transfer rate: "512 B/s", "2.0KB/s", "1.00MB/s".
QString fmtSpeed(double bytesPerSecond);
// A duration rounded to whole seconds: "45 s", "3 min 20 s", "3 min", "1 h 5 min".
QString fmtDuration(double seconds);
// The rate, followed by the time the remaining bytes take at it when both are positive.
QString fmtSpeedWithEta(double bytesPerSecond, std::int64_t remainingBytes);
// The corrected transfer errors, reconnections and drops of an offline job, joined by " · ";
// empty when there were none.
QString offlineTroubleLine(const GrblRuntimeState& state);
// Why an online job ended early, for the user: the runtime's reason ("Alarm", "disconnected",
// "error:9" …) in the catalogue's words where it has them, else as it stands.
QString streamFailureText(const QString& reason);
// A share of a whole as a whole percentage, clamped to 0 … 100: "42%".
QString fmtPercent(double fraction);

}  // namespace orbel
