/*
 * Attaches the runtime holder to a device session whose transport is a logging wrapper over an
 * in-process simulator, with the application log redirected into a temporary directory. The
 * constructor resets the logger and builds transport, session and holder in that order, then
 * starts the session and attaches it. The destructor closes the holder before disposing the
 * session and resets the logger. Tests read the simulator, the holder's state and tagged log
 * messages through the helpers.
 */
#pragma once

#include <QTemporaryDir>
#include <memory>

#include "connection/device/device_session.h"
#include "connection/transport/logging_transport.h"
#include "core/logging/app_logger.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/sim_transport.h"
#include "sim/grbl_machine.h"
#include "support/test_support.h"

namespace orbel::test {

// The runtime holder attached to a real device session over an in-process simulator, with the log
// in a temporary directory.
struct RuntimeRig {
  explicit RuntimeRig(sim::SimConfig config = {}, GrblRuntimeCubit::Timing timing = {},
                      sim::SimDuration simPerTick = std::chrono::milliseconds(10)) {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    raw = std::make_shared<SimTransport>(std::move(config), simPerTick);
    transport = std::make_shared<LoggingTransport>(raw);
    // Attached straight after start, with no identify or initialize step.
    session = std::make_unique<DeviceSession>(transport);
    session->start();
    runtime = std::make_unique<GrblRuntimeCubit>(std::move(timing));
    runtime->attach(session.get());
  }
  ~RuntimeRig() {
    runtime->close();
    runTask(session->dispose());
    AppLogger::instance().resetForTesting();
  }

  sim::EngraverSim& sim() { return raw->sim(); }
  const GrblRuntimeState& state() const { return runtime->state(); }
  // The message parts of the log lines that contain `tag`.
  QStringList log(const QString& tag) const {
    QStringList out;
    for (const QString& line : readLines(logDir.filePath(QStringLiteral("logs/ruva.log")))) {
      const QString message = logMessage(line);
      if (message.contains(tag)) out << message;
    }
    return out;
  }
  // Counts exact matches among the lines the simulator received.
  int received(const QByteArray& line) { return static_cast<int>(sim().receivedLines().count(line)); }

  QTemporaryDir logDir;
  std::shared_ptr<SimTransport> raw;
  std::shared_ptr<LoggingTransport> transport;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<GrblRuntimeCubit> runtime;
};

}  // namespace orbel::test
