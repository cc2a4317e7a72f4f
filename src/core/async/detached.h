#pragma once

#include <QCoro/QCoroTask>

namespace orbel {

// Starts a coroutine nobody awaits. Whatever it throws is logged as an uncaught error and the
// program goes on: the top of every asynchronous sequence ends here or in a holder's catch.
void runDetached(QCoro::Task<void> task);

}  // namespace orbel
