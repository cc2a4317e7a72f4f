/*
 * Writes each new warning text through AppLogger at once and only counts identical repeats until
 * their summary is due.
 */
#include "core/logging/repeated_warning.h"

#include "core/logging/app_logger.h"

namespace orbel {

RepeatedWarning::~RepeatedWarning() {
  flush();
}

void RepeatedWarning::warn(const QString& message) {
  if (message == last_) {
    // At the 1000th repeat the count is written and starts again at zero.
    if (++repeats_ >= kSummaryEvery) flush();
    return;
  }
  flush();
  last_ = message;
  AppLogger::instance().warning(message);
}

void RepeatedWarning::flush() {
  if (repeats_ == 0) return;
  AppLogger::instance().warning(last_ + QStringLiteral("（又重复 ") + QString::number(repeats_) +
                                QStringLiteral(" 次）"));
  repeats_ = 0;
}

}  // namespace orbel
