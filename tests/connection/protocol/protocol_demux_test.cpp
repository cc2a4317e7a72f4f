/*
 * Checks ProtocolDemux, which splits a raw serial byte stream into GRBL text lines and binary RUVA
 * frames and emits each one as a ProtocolEvent. DemuxProbe connects to the events signal and
 * renders every event as a string, so a whole run can be compared with one list. The tests feed
 * data in arbitrary chunks, so the demux must keep partial lines and frames between feed calls.
 * They also check the line length cap, how its log warnings are throttled, and that dispose stops
 * all output.
 */
#include "connection/protocol/protocol_demux.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// Renders events as text: lines as themselves, frames as "#cmd/ver:payload-hex".
class DemuxProbe {
 public:
  DemuxProbe() {
    // Every event that is not a line is read as a frame event and rendered as two hex digits of
    // cmd, a decimal version and the payload in hex.
    QObject::connect(&demux, &ProtocolDemux::events, [this](const ProtocolEvent& event) {
      if (const auto* line = std::get_if<GrblLineEvent>(&event)) {
        seen << line->line;
      } else {
        const RuvaFrame& f = std::get<RuvaFrameEvent>(event).frame;
        seen << QStringLiteral("#%1/%2:%3")
                    .arg(f.cmd, 2, 16, QLatin1Char('0'))
                    .arg(f.ver)
                    .arg(QString::fromLatin1(f.payload.toHex()));
      }
    });
  }
  ProtocolDemux demux;
  QStringList seen;
};

QByteArray hex(const char* text) {
  return QByteArray::fromHex(text);
}

TEST(ProtocolDemuxTest, SplitsLinesAndFramesAcrossChunks) {
  struct Case {
    const char* name;
    std::vector<QByteArray> chunks;
    QStringList expected;
  };
  const QByteArray identifyReply = hex("FFAA080000330055");
  const std::vector<Case> cases{
      {"line split at CR/LF", {"ok\r", "\n"}, {"ok"}},
      {"partial line before frame", {"ok" + hex("FFAA0700010255")}, {"ok", "#00/0:0102"}},
      {"FF then o: U+00FF stays, o dropped", {hex("FF") + "o", "k\n"}, {QString(QChar(0xFF)) + "k"}},
      {"frame byte by byte between lines",
       [&] {
         // Feeds the complete reply one byte per call, so frame decoding has to resume across many
         // feed calls, with lines on either side.
         std::vector<QByteArray> bytes{"<Idle>\r\n"};
         for (char b : identifyReply) bytes.push_back(QByteArray(1, b));
         bytes.push_back("ok\n");
         return bytes;
       }(),
       {"<Idle>", "#00/0:003300", "ok"}},
      {"empty lines and bare CRs vanish", {"\r\n\n\r\r\nok\n"}, {"ok"}},
      {"bad tail dropped silently", {hex("FFAA06100756") + "ok\n"}, {"ok"}},
      {"length 0 drops three bytes", {hex("FFAA00") + "ok\n"}, {"ok"}},
      {"length below 6 never decodes", {hex("FFAA041007") + "ok\n"}, {"\x07ok"}},
      {"declared length 2 gives back the length byte", {hex("FFAA02") + "ok\n"}, {"\x02ok"}},
      {"long frame over chunks",
       {hex("FFAB0C30") + QByteArray(200, '\x01'), QByteArray(63, '\x02') + hex("55") + "ok\n"},
       {"#30/0:" + QString::fromLatin1(QByteArray(QByteArray(200, 1) + QByteArray(63, 2)).toHex()), "ok"}},
      {"two frames back to back", {hex("FFAA06100155FFAA06200255")}, {"#10/0:01", "#20/0:02"}},
  };
  for (const Case& c : cases) {
    // A fresh probe per case keeps a partial line or frame left by one case out of the next.
    DemuxProbe probe;
    for (const QByteArray& chunk : c.chunks) probe.demux.feed(chunk);
    EXPECT_EQ(probe.seen, c.expected) << c.name;
  }
}

// The test sends 100 chunks of 1000 bytes with no newline. Only the first kMaxLineBytes characters
// become a line, the rest up to the newline are discarded, and the "ok" after the newline arrives
// whole. The warning naming 4096 bytes is logged once for the whole overlong line, not once per
// chunk.
TEST(ProtocolDemuxTest, OverlongLineIsCutOnceAndTheNextLineIsWhole) {
  QTemporaryDir dir;
  // The logger is reset and pointed at a temporary directory so the test can read back
  // logs/ruva.log. It is reset again at the end so later tests do not write into a directory that
  // is gone.
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(dir.path());
  DemuxProbe probe;
  for (int i = 0; i < 100; ++i) probe.demux.feed(QByteArray(1000, 'a'));
  probe.demux.feed("\nok\n");
  ASSERT_EQ(probe.seen.size(), 2);
  EXPECT_EQ(probe.seen[0], QString(ProtocolDemux::kMaxLineBytes, QLatin1Char('a')));
  EXPECT_EQ(probe.seen[1], QStringLiteral("ok"));
  int warnings = 0;
  for (const QString& line : test::readLines(dir.filePath(QStringLiteral("logs/ruva.log")))) {
    if (line.contains(QStringLiteral("4096 字节"))) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  AppLogger::instance().resetForTesting();
}

// 1500 overlong lines still give 1500 truncated lines, but the log holds only three warnings: the
// first on its own, then one summing up the next 1000 repeats, then one for the remaining 499 (1 +
// 1000 + 499 = 1500). dispose is called before the log is read, and the last summary is present
// after it.
TEST(ProtocolDemuxTest, ADeviceSendingOnlyLongLinesIsCountedNotLoggedLineByLine) {
  QTemporaryDir dir;
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(dir.path());
  DemuxProbe probe;
  // About 6 MB of lines too long to keep, as a device gone wrong might send them.
  const QByteArray line = QByteArray(ProtocolDemux::kMaxLineBytes + 4, 'x') + "\n";
  for (int i = 0; i < 1500; ++i) probe.demux.feed(line);
  probe.demux.dispose();
  EXPECT_EQ(probe.seen.size(), 1500);
  const QString warning = QStringLiteral("[会话] 设备发来的文本行超过 4096 字节仍无换行，超出部分已丢弃");
  QStringList warnings;
  for (const QString& logged : test::readLines(dir.filePath(QStringLiteral("logs/ruva.log")))) {
    if (logged.contains(QStringLiteral("[WARN]"))) warnings << test::logMessage(logged);
  }
  EXPECT_EQ(warnings, (QStringList{warning, warning + QStringLiteral("（又重复 1000 次）"),
                                   warning + QStringLiteral("（又重复 499 次）")}));
  AppLogger::instance().resetForTesting();
}

// After dispose, feed is ignored: the buffered "o" never completes into "ok", and even the whole
// new line that follows is not emitted.
TEST(ProtocolDemuxTest, DisposeClosesTheStream) {
  DemuxProbe probe;
  probe.demux.feed("o");
  probe.demux.dispose();
  probe.demux.feed("k\nok\n");
  EXPECT_TRUE(probe.seen.isEmpty());
}

}  // namespace
}  // namespace orbel
