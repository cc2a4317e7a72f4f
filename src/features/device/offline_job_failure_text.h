#pragma once

#include <QString>
#include <exception>

namespace orbel {

// The text a failed offline upload shows the user, for any failure but a cancellation or a lost
// link that is still being reconnected.
QString offlineJobFailureText(const std::exception& error);

}  // namespace orbel
