#pragma once

#include <QString>
#include <exception>

namespace orbel {

// Registers the process-wide error hooks: Qt's fatal errors go to the log as "[崩溃] UI ..."
// lines with the stack; its warnings and critical messages, which the program survives, as one
// "[Qt] ..." line each (WARN and ERROR) without a stack, so they do not bury real crashes. All
// then go to the previous handler, which prints them as Qt normally does. Exceptions escaping event handlers,
// timer callbacks and detached tasks are reported through logUncaughtException (see CrashGuard and
// runDetached).
void installCrashHandlers();
void uninstallCrashHandlersForTesting();

// Logs "[崩溃] 未捕获异常" with the error's text and the current stack; the program goes on.
void logUncaughtException(std::exception_ptr error);

// The text of an exception: what() for std::exception, a fixed text for anything else.
QString describeException(std::exception_ptr error);

// The current call stack, one frame a line (best effort; empty where unsupported).
QString currentStackTrace(int skipFrames = 1);

}  // namespace orbel
