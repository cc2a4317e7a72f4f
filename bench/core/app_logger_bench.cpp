// What a log line costs: one synchronous open, append, flush and close; and what a message
// below the minimum level costs (only the level test).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "core/logging/app_logger.h"

namespace {

void BM_LogLineWritten(benchmark::State& state) {
  QTemporaryDir dir;
  orbel::AppLogger& log = orbel::AppLogger::instance();
  log.resetForTesting();
  log.initAt(dir.path());
  const QString message = QStringLiteral("[流式] 已发送 120/4000 行");
  for (auto _ : state) log.info(message);
  log.resetForTesting();
}
BENCHMARK(BM_LogLineWritten);

void BM_DebugLineDropped(benchmark::State& state) {
  QTemporaryDir dir;
  orbel::AppLogger& log = orbel::AppLogger::instance();
  log.resetForTesting();
  log.initAt(dir.path());
  const QString message = QStringLiteral("[USB] TX G1 X10 Y10");
  for (auto _ : state) log.debug(message);
  log.resetForTesting();
}
BENCHMARK(BM_DebugLineDropped);

}  // namespace
