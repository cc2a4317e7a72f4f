/*
 * Checks SingleInstance, where one process listens on a named local channel and later starts pass
 * their file lists through it with handOff, which the listener re-emits as filesReceived. handOff
 * reports false when nobody is listening, and that start can then take the channel itself. The
 * static encode/decode pair defines the wire message, and decode refuses anything but a
 * line-terminated object holding only an "open" list of absolute paths within size limits. Every
 * test uses a fresh UUID-based name so that tests running side by side never share a channel.
 */
#include "core/instance/single_instance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "support/test_support.h"

namespace orbel {
namespace {

QString uniqueName() {
  return QStringLiteral("orbel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A start's files reach the running program exactly as they were named.
TEST(SingleInstanceTest, ALaterStartHandsItsFilesToTheRunningOne) {
  const QString name = uniqueName();
  SingleInstance running(name);
  ASSERT_TRUE(running.listen());
  std::vector<QStringList> received;
  QObject::connect(&running, &SingleInstance::filesReceived,
                   [&received](const QStringList& files) { received.push_back(files); });
  // The three starts are an empty list, one path, and names with a space, non-ASCII letters and an
  // embedded line feed. Each must arrive unchanged, since the message itself ends at a line feed.
  const std::vector<QStringList> starts{
      {},
      {QStringLiteral("/home/ann/sign.orbel")},
      {QStringLiteral("/tmp/Zeichnung 1.dxf"), QStringLiteral("/tmp/标志.svg"),
       QStringLiteral("/tmp/a\nb.nc")},
  };
  // Each handing-off instance is destroyed at the end of its iteration. runTask drives handOff to
  // completion, and true means the listener was reached.
  for (const QStringList& files : starts) {
    SingleInstance later(name);
    EXPECT_TRUE(test::runTask(later.handOff(files))) << files.join(QLatin1Char('|')).toStdString();
  }
  ASSERT_TRUE(test::waitUntil([&] { return received.size() == starts.size(); }));
  // Comparing whole vectors also checks that the lists arrived in the order they were sent.
  EXPECT_EQ(received, starts);

  // The channel is held: a second program cannot take it.
  SingleInstance rival(name);
  EXPECT_FALSE(rival.listen());
}

TEST(SingleInstanceTest, WithNobodyRunningTheStartKeepsItsFilesAndTakesTheChannel) {
  const QString name = uniqueName();
  SingleInstance first(name);
  // With no listener, handOff returns false, and the same object can then listen on the name.
  EXPECT_FALSE(test::runTask(first.handOff({QStringLiteral("/tmp/a.orbel")})));
  EXPECT_TRUE(first.listen());
}

#ifdef Q_OS_UNIX
// A program that crashed leaves its socket file behind; the next one takes the channel over.
TEST(SingleInstanceTest, AChannelLeftByACrashedProgramIsTakenOver) {
  const QString name = uniqueName();
  const QByteArray path = QDir(QDir::tempPath()).filePath(name).toLocal8Bit();
  // Builds the leftover of a crashed program: a socket file that is bound but never listened on.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison is strict because the zeroed address must keep a terminating NUL after the
  // copied path.
  ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
  memcpy(address.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);  // bound, never listening, file left behind

  SingleInstance next(name);
  // Connecting to the stale file fails, so handOff reports false, yet listen still succeeds over
  // the existing file. A later start then reaches the new listener.
  EXPECT_FALSE(test::runTask(next.handOff({})));
  EXPECT_TRUE(next.listen());
  SingleInstance later(name);
  EXPECT_TRUE(test::runTask(later.handOff({QStringLiteral("/tmp/b.orbel")})));
}
#endif

TEST(SingleInstanceTest, MessagesThatAreNotAListOfAbsolutePathsAreRefused) {
  struct Row {
    const char* name;
    QByteArray message;
    bool accepted;
  };
  // The loop runs from 0 to kMaxFiles inclusive, which yields kMaxFiles + 1 paths, one over the
  // limit.
  const QByteArray many = [] {
    QStringList files;
    for (int i = 0; i <= SingleInstance::kMaxFiles; ++i) files << QStringLiteral("/f%1").arg(i);
    return SingleInstance::encode(files);
  }();
  // Only the first two rows are accepted. A message must end in a line feed, be a top-level object
  // whose only key is "open", and list strings that are non-empty absolute paths without NUL. The
  // "too long" row is kMaxMessageBytes spaces plus the line feed, one byte past the limit.
  const std::vector<Row> rows{
      {"two paths", SingleInstance::encode({QStringLiteral("/a"), QStringLiteral("/b c")}), true},
      {"none", "{\"open\":[]}\n", true},
      {"no line feed", "{\"open\":[]}", false},
      {"relative path", "{\"open\":[\"a.orbel\"]}\n", false},
      {"empty path", "{\"open\":[\"\"]}\n", false},
      {"NUL in a path", QByteArray("{\"open\":[\"/a\\u0000b\"]}\n"), false},
      {"not a string", "{\"open\":[1]}\n", false},
      {"other key", "{\"open\":[],\"run\":\"rm\"}\n", false},
      {"not JSON", "open /etc/passwd\n", false},
      {"array at the top", "[\"/a\"]\n", false},
      {"too many files", many, false},
      {"too long", QByteArray(SingleInstance::kMaxMessageBytes, ' ') + "\n", false},
  };
  // Only whether decode returned a value is compared here, not what it decoded.
  for (const Row& r : rows) EXPECT_EQ(SingleInstance::decode(r.message).has_value(), r.accepted) << r.name;
}

// A refused message ends its connection without opening anything; the channel keeps working.
TEST(SingleInstanceTest, ARefusedMessageOpensNothing) {
  const QString name = uniqueName();
  SingleInstance running(name);
  ASSERT_TRUE(running.listen());
  std::vector<QStringList> received;
  QObject::connect(&running, &SingleInstance::filesReceived,
                   [&received](const QStringList& files) { received.push_back(files); });
  // Sends a relative path and then plain text over a raw socket. The listener must close each
  // connection and send nothing back.
  for (const QByteArray& bad : {QByteArray("{\"open\":[\"x\"]}\n"), QByteArray("garbage\n")}) {
    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(test::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(bad);
    EXPECT_TRUE(test::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(socket.readAll().isEmpty());
  }
  // A valid hand-off still works afterwards, and because received then holds only its list,
  // neither refused message emitted filesReceived.
  SingleInstance later(name);
  EXPECT_TRUE(test::runTask(later.handOff({QStringLiteral("/ok.orbel")})));
  ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<QStringList>{{QStringLiteral("/ok.orbel")}});
}

}  // namespace
}  // namespace orbel
