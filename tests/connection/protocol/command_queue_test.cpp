/*
 * Tests CommandQueue, which sends G-code lines through a callback while keeping the bytes in
 * flight below the controller's receive buffer. Each ok or error line, along with the lines before
 * it, goes to the oldest command in flight, and completing a command releases the lines waiting
 * behind it. The fixture's send callback records each line sent, or throws while failSends is set
 * to act as a closed port. Replies are fed straight into onLine, and completions that resume
 * callers are observed by spinning the event loop.
 */
#include "connection/protocol/command_queue.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;

class CommandQueueTest : public ::testing::Test {
 protected:
  CommandQueue queue{[this](const QByteArray& bytes) {
    if (failSends) throw std::runtime_error("port closed");
    sent << QString::fromLatin1(bytes);
  }};
  QStringList sent;
  bool failSends = false;

  // Records the order in which replies complete, as seen by their callers.
  CommandReply tracked(const QString& line, QStringList& order) {
    CommandReply reply = queue.send(line);
    reply.onDone(&queue, [&order, line](const GrblCommandResult& r) {
      order << line + QLatin1Char('=') + r.error.value_or(QStringLiteral("ok"));
    });
    return reply;
  }
};

TEST_F(CommandQueueTest, CharacterCountingKeepsBelowTheBuffer) {
  struct Case {
    int rxBuffer;
    std::vector<int> lengths;  // line lengths; cost = length + 1
    int sentAtOnce;
  };
  const std::vector<Case> cases{
      {128, {60, 60, 60}, 2},                           // 61 + 61 = 122 < 128; the third waits
      {128, {60, 66}, 1},                               // 61 + 67 = 128: "greater than or equal" waits
      {128, {60, 65}, 2},                               // 61 + 66 = 127
      {256, {60, 60, 60, 60}, 4}, {128, {0, 0, 0}, 3},  // empty lines cost 1
  };
  for (const Case& c : cases) {
    CommandQueue q([&](const QByteArray&) {});
    q.setRxBuffer(c.rxBuffer);
    for (int length : c.lengths) q.send(QString(length, QLatin1Char('G')));
    EXPECT_EQ(q.inFlightCount(), c.sentAtOnce) << c.rxBuffer << " " << c.lengths.size();
    // Whatever the case, the bytes in flight stay strictly below the buffer size.
    EXPECT_LT(q.inFlightBytes(), c.rxBuffer);
  }
}

TEST_F(CommandQueueTest, OkReleasesTheNextAndCompletesInOrder) {
  CommandReply a = queue.send(QString(60, 'A') + "\n");  // one trailing line feed is removed
  CommandReply b = queue.send(QString(60, 'B'));
  CommandReply c = queue.send(QString(60, 'C'));
  ASSERT_EQ(sent, (QStringList{QString(60, 'A') + "\n", QString(60, 'B') + "\n"}));
  queue.onLine("ok");
  // That ok frees A's 61 bytes, so C is sent at once and three lines have gone out.
  EXPECT_EQ(*a.result(), (GrblCommandResult{true, std::nullopt, {}}));
  EXPECT_FALSE(b.isDone());
  EXPECT_EQ(sent.size(), 3);
  queue.onLine("error:20");
  EXPECT_EQ(*b.result(), (GrblCommandResult{false, QStringLiteral("error:20"), {}}));
  queue.onLine("ok");
  EXPECT_TRUE(c.result()->ok);
  EXPECT_EQ(queue.inFlightBytes(), 0);
  // A reply with nothing in flight is discarded.
  queue.onLine("ok");
  EXPECT_EQ(queue.inFlightBytes(), 0);
}

TEST_F(CommandQueueTest, ResponsesCollectedAndStatusPassedOn) {
  std::vector<GrblStatus> statuses;
  QObject::connect(&queue, &CommandQueue::statusStream, [&](const GrblStatus& s) { statuses.push_back(s); });
  CommandReply listing = queue.send("$$");
  queue.onLine("$0=10");
  // Only status lines that parse are emitted on statusStream; neither kind completes the command.
  queue.onLine("<Idle|MPos:0,0,0>");  // a status between command and reply completes nothing
  queue.onLine("<Idle|MPos:0,0");     // does not parse: ignored
  queue.onLine("$130=400.000");
  EXPECT_FALSE(listing.isDone());
  queue.onLine("ok");
  EXPECT_EQ(listing.result()->responses, (QStringList{"$0=10", "$130=400.000"}));
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].state, GrblState::idle);
  // Lines with nothing in flight (banner, alarm) are ignored.
  queue.onLine("Grbl 1.1h ['$' for help]");
  CommandReply next = queue.send("$I");
  queue.onLine("ok");
  EXPECT_TRUE(next.result()->responses.isEmpty());
}

TEST_F(CommandQueueTest, LinesBelongToTheOldestCommandInFlight) {
  CommandReply info = queue.send("$I");
  CommandReply move = queue.send("G0 X1");
  queue.onLine("[VER:1.1h]");
  queue.onLine("[OPT:VL,15,256]");
  // Lines after the first ok belong to G0 X1, now the oldest command in flight.
  queue.onLine("ok");
  queue.onLine("[MSG:after]");
  queue.onLine("ok");
  EXPECT_EQ(info.result()->responses, (QStringList{"[VER:1.1h]", "[OPT:VL,15,256]"}));
  EXPECT_EQ(move.result()->responses, QStringList{"[MSG:after]"});
}

// An alarm joins the oldest command's responses like any other line, and is also passed on at
// once: after a limit alarm the controller answers that command only after a reset, if ever.
TEST_F(CommandQueueTest, AlarmLinesArePassedOnWhetherOrNotACommandWaits) {
  QStringList alarms;
  QObject::connect(&queue, &CommandQueue::alarmLine, [&](const QString& line) { alarms << line; });
  queue.onLine("ALARM:1");  // nothing in flight
  CommandReply move = queue.send("G1 X500");
  queue.onLine("ALARM:2");
  queue.onLine("[MSG:Reset to continue]");
  queue.onLine("[MSG:ALARM:3 is not an alarm line]");
  EXPECT_EQ(alarms, (QStringList{"ALARM:1", "ALARM:2"}));
  EXPECT_FALSE(move.isDone());
  queue.onLine("ok");
  EXPECT_EQ(move.result()->responses,
            (QStringList{"ALARM:2", "[MSG:Reset to continue]", "[MSG:ALARM:3 is not an alarm line]"}));
}

TEST_F(CommandQueueTest, AbortAndClearOrder) {
  QStringList order;
  for (const char* line : {"a", "b"}) tracked(QString(60, line[0]), order);
  for (const char* line : {"c", "d", "e"}) tracked(QString(60, line[0]), order);
  // Two 61-byte lines fit in the default buffer; the other three wait.
  ASSERT_EQ(queue.inFlightCount(), 2);
  ASSERT_EQ(queue.waitingCount(), 3);
  queue.abort("stopped");
  EXPECT_EQ(queue.inFlightBytes(), 0);
  EXPECT_EQ(queue.waitingCount() + queue.inFlightCount(), 0);
  // Completions arrive through the event loop, so the test waits for them. abort finishes the
  // lines in flight before the waiting ones, as the first three entries show.
  ASSERT_TRUE(test::waitUntil([&] { return order.size() == 5; }, 1s));
  EXPECT_TRUE(order[0].startsWith('a') && order[1].startsWith('b') && order[2].startsWith('c'));
  EXPECT_TRUE(order[0].endsWith("=stopped"));

  order.clear();
  for (const char* line : {"a", "b", "c"}) tracked(QString(60, line[0]), order);
  queue.clear();
  ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3; }, 1s));
  // Waiting first, then in flight.
  EXPECT_EQ(order, (QStringList{QString(60, 'c') + "=disconnected", QString(60, 'a') + "=disconnected",
                                QString(60, 'b') + "=disconnected"}));
  // A late reply to a cleared command is discarded.
  queue.onLine("ok");
  EXPECT_EQ(queue.inFlightBytes(), 0);
}

TEST_F(CommandQueueTest, CallersResumeThroughTheEventLoop) {
  bool resumed = false;
  CommandReply reply = queue.send("G0 X1");
  auto waiter = [&]() -> QCoro::Task<void> {
    const GrblCommandResult result = co_await reply;
    EXPECT_TRUE(result.ok);
    resumed = true;
  };
  auto task = waiter();
  queue.onLine("ok");
  EXPECT_FALSE(resumed);  // never inside the line handling
  EXPECT_TRUE(test::waitUntil([&] { return resumed; }, 1s));
}

TEST_F(CommandQueueTest, WaitForGivesUpButTheCommandStaysInFlight) {
  CommandReply reply = queue.send("$H");
  // waitFor gives up with no value after 30 ms, but the command stays in flight, so the next ok
  // completes it and not G0.
  const auto late = test::runTask(reply.waitFor(30ms));
  EXPECT_FALSE(late);
  EXPECT_EQ(queue.inFlightCount(), 1);
  CommandReply second = queue.send("G0");
  queue.onLine("ok");
  EXPECT_TRUE(reply.isDone());
  EXPECT_FALSE(second.isDone());
  auto quick = [&]() -> QCoro::Task<std::optional<GrblCommandResult>> {
    CommandReply r = queue.send("G1");
    co_return co_await r.waitFor(5s);
  };
  auto task = quick();
  queue.onLine("ok");  // for G0
  queue.onLine("ok");  // for G1
  const auto result = test::runTask(std::move(task), 1s);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok);
}

TEST_F(CommandQueueTest, UnsendableLinesCompleteAtOnceWithoutReachingTheDevice) {
  // Each is refused before sending: a non-ASCII character, a control byte, a 127-character line
  // and an embedded carriage return.
  const std::vector<QString> lines{QStringLiteral("G1 X上"), QStringLiteral("M3\x18"), QString(127, 'G'),
                                   QStringLiteral("$J=G91 X1\rG0")};
  for (const QString& line : lines) {
    CommandReply reply = queue.send(line);
    ASSERT_TRUE(reply.isDone()) << line.toStdString();
    EXPECT_FALSE(reply.result()->ok);
    EXPECT_FALSE(reply.result()->error.value_or("").isEmpty());
  }
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(queue.inFlightBytes(), 0);

  // A non-ASCII comment is dropped and the rest goes.
  queue.send(QStringLiteral("G1 X5 (上层)"));
  // Only the comment is removed, so the space before it stays.
  EXPECT_EQ(sent, QStringList{"G1 X5 \n"});
}

TEST_F(CommandQueueTest, ShrunkBufferDropsTheLineThatCanNoLongerFit) {
  queue.setRxBuffer(256);
  queue.send(QString(100, 'A'));
  CommandReply big = queue.send(QString(160, 'B'));  // 101 + 161 >= 256: waits
  CommandReply after = queue.send("G0");
  ASSERT_FALSE(big.isDone());
  // At 128 the 161-byte line can never fit, so it fails with its length in the message and G0
  // behind it goes out. Setting the size to 0 is ignored.
  queue.setRxBuffer(128);
  ASSERT_TRUE(big.isDone());
  EXPECT_FALSE(big.result()->ok);
  EXPECT_TRUE(big.result()->error->contains("160"));
  EXPECT_EQ(sent.back(), "G0\n");  // nothing behind it is blocked
  queue.setRxBuffer(0);
  EXPECT_EQ(queue.rxBuffer(), 128);
}

TEST_F(CommandQueueTest, ResponsesAreBounded) {
  QTemporaryDir dir;
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(dir.path());
  CommandReply reply = queue.send("$$");
  // Of 1500 lines, those kept are the first kMaxResponses; the last kept is $999=0.
  for (int i = 0; i < 1500; ++i) queue.onLine(QStringLiteral("$%1=0").arg(i));
  queue.onLine("ok");
  EXPECT_EQ(reply.result()->responses.size(), CommandQueue::kMaxResponses);
  EXPECT_EQ(reply.result()->responses.back(), "$999=0");
  AppLogger::instance().resetForTesting();
}

TEST_F(CommandQueueTest, FailingSendPropagatesAndKeepsTheCommandInFlight) {
  failSends = true;
  // The send throws, yet G0 counts as in flight. Its ok then tries to send the waiting 121-byte
  // line, which fails inside onLine without escaping, leaving one command in flight.
  EXPECT_THROW(queue.send("G0"), std::runtime_error);
  EXPECT_EQ(queue.inFlightCount(), 1);
  failSends = false;
  queue.send(QString(120, 'X'));  // waits behind G0
  failSends = true;
  EXPECT_NO_THROW(queue.onLine("ok"));  // the pump's failure stays inside the line handling
  EXPECT_EQ(queue.inFlightCount(), 1);
  failSends = false;
  queue.clear();
  EXPECT_EQ(queue.inFlightBytes(), 0);
}

TEST_F(CommandQueueTest, DisposeFailsWaitersAndLaterSends) {
  int statuses = 0;
  QObject::connect(&queue, &CommandQueue::statusStream, [&](const GrblStatus&) { ++statuses; });
  CommandReply pending = queue.send("G4 P1");
  // Completes the pending command with "disconnected". Later sends fail the same way without
  // reaching the callback, and status lines are no longer passed on.
  queue.dispose();
  EXPECT_EQ(pending.result()->error, QStringLiteral("disconnected"));
  CommandReply late = queue.send("G0");
  EXPECT_EQ(late.result()->error, QStringLiteral("disconnected"));
  queue.onLine("<Idle>");
  EXPECT_EQ(statuses, 0);
  EXPECT_EQ(sent, QStringList{"G4 P1\n"});
}

TEST_F(CommandQueueTest, RealtimeBypassesTheQueue) {
  queue.send(QString(120, 'X'));
  // Realtime bytes go out at once, even behind a waiting line, and do not count toward
  // inFlightBytes, which stays at 120 + 1 = 121.
  queue.sendRealtime("?");
  queue.sendRealtime(QByteArray(1, char(0x85)));
  EXPECT_EQ(sent.size(), 3);
  EXPECT_EQ(queue.inFlightBytes(), 121);
}

}  // namespace
}  // namespace orbel
