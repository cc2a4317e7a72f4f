// Demultiplexer and command queue together on a recorded-looking device stream: "ok" replies,
// status reports, information lines and maker frames, fed in serial-sized chunks while the
// queue keeps commands flowing by character counting. Reports bytes per second of stream.
#include <benchmark/benchmark.h>

#include "connection/protocol/command_queue.h"
#include "connection/protocol/protocol_demux.h"
#include "connection/protocol/ruva/ruva_frame.h"

namespace {

using namespace orbel;

constexpr int kCommands = 2000;

// One block per ten commands: ten replies, two status reports, an information line and a
// 53-byte flow status frame.
QByteArray deviceStream() {
  const QByteArray frame =
      RuvaFrame{0x10, 0, QByteArray("\x02\x04") + QByteArray(46, '\x07'), RuvaFrameTail::fixed}.encode();
  QByteArray block;
  for (int i = 0; i < 10; ++i) {
    if (i == 3) block += "<Run|MPos:120.500,64.250,0.000|Bf:15,96|FS:1200,350|Ov:100,100,100>\r\n";
    if (i == 6) block += "<Run|WPos:12.500,6.250,0.000|Bf:12,80|FS:1200,500|Pn:P>\r\n";
    if (i == 8) block += "[MSG:Pgm End]\r\n";
    if (i == 9)
      block += frame + "ok\r\n";
    else
      block += "ok\r\n";
  }
  QByteArray stream;
  for (int i = 0; i < kCommands / 10; ++i) stream += block;
  return stream;
}

void BM_DemuxAndQueue(benchmark::State& state) {
  const QByteArray stream = deviceStream();
  const qsizetype chunk = state.range(0);
  std::vector<QString> lines;
  for (int i = 0; i < kCommands; ++i) {
    lines.push_back(QStringLiteral("G1 X%1.250 Y%2.500 S%3").arg(i % 300).arg(i % 200).arg(i % 1000));
  }
  qint64 sentBytes = 0;
  int frames = 0;
  for (auto _ : state) {
    ProtocolDemux demux;
    CommandQueue queue([&](const QByteArray& bytes) { sentBytes += bytes.size(); });
    QObject::connect(&demux, &ProtocolDemux::events, [&](const ProtocolEvent& event) {
      if (const auto* line = std::get_if<GrblLineEvent>(&event)) {
        queue.onLine(line->line);
      } else {
        ++frames;
      }
    });
    std::vector<CommandReply> replies;
    replies.reserve(kCommands);
    for (const QString& line : lines) replies.push_back(queue.send(line));
    for (qsizetype at = 0; at < stream.size(); at += chunk)
      demux.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
    if (!replies.back().isDone()) state.SkipWithError("replies did not all arrive");
    benchmark::DoNotOptimize(replies);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
// 115 bytes is what a 20 ms poll collects at 57600 baud; larger chunks come from fast links.
BENCHMARK(BM_DemuxAndQueue)->Arg(115)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
