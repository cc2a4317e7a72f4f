// Property: device bytes of any kind, fed in any chunking into the demultiplexer whose lines go
// to the command queue, with commands of any text queued in between, never crash or hang;
// every command completes at most once and stays counted exactly once (waiting + in flight +
// completed = queued); the in-flight count never goes negative, is 0 whenever nothing is in
// flight, and stays below the largest receive buffer set; nothing outside printable ASCII (plus the line
// feed) reaches the device.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "connection/protocol/command_queue.h"
#include "connection/protocol/protocol_demux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  if (size < 1) return 0;
  ProtocolDemux demux;
  CommandQueue queue([](const QByteArray& bytes) {
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c < 0x20 || c > 0x7E) std::abort();
    }
    if (bytes.isEmpty() || bytes.back() != '\n') std::abort();
  });
  QObject::connect(&demux, &ProtocolDemux::events, [&](const ProtocolEvent& event) {
    if (const auto* line = std::get_if<GrblLineEvent>(&event)) {
      if (line->line.isEmpty() || line->line.contains(QLatin1Char('\n')) ||
          line->line.contains(QLatin1Char('\r'))) {
        std::abort();
      }
      queue.onLine(line->line);
    }
  });
  queue.setRxBuffer(data[0] % 4 == 0 ? 0 : 16 + data[0]);
  int largestBuffer = queue.rxBuffer();  // lines sent before a shrink may exceed the new size

  std::vector<CommandReply> replies;
  size_t pos = 1;
  while (pos < size) {
    const uint8_t op = data[pos++];
    const size_t length = std::min<size_t>(op & 0x3F, size - pos);
    const QByteArrayView chunk(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(length));
    pos += length;
    if (op & 0x80) {
      // Lines the device might send, with and without stray frame bytes around them.
      demux.feed((op & 0x40) ? QByteArrayView("ok\r\n") : QByteArrayView("error:2\n"));
      demux.feed(chunk);
    } else if (op & 0x40) {
      replies.push_back(queue.send(QString::fromUtf8(chunk.data(), chunk.size())));
    } else {
      demux.feed(chunk);
    }
    if (op == 0x3F) {
      queue.setRxBuffer(static_cast<int>(length));
      largestBuffer = std::max(largestBuffer, queue.rxBuffer());
    }
    if (op == 0x7F) queue.abort(QStringLiteral("stop"));

    size_t done = 0;
    for (const CommandReply& r : replies) done += r.isDone() ? 1 : 0;
    if (done + queue.waitingCount() + queue.inFlightCount() != replies.size()) std::abort();
    if (queue.inFlightBytes() < 0 || queue.inFlightBytes() >= largestBuffer) std::abort();
    if (queue.inFlightCount() == 0 && queue.inFlightBytes() != 0) std::abort();
  }
  queue.clear();
  for (const CommandReply& r : replies) {
    if (!r.isDone()) std::abort();
  }
  return 0;
}
