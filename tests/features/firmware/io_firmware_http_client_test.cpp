/*
 * Runs the firmware HTTP client against a loopback server in the test process, with one-shot
 * timers that fire only when a test says so. The fixture client has a 10 s connect time-out, a 30
 * s idle time-out and the tests' switch that lets plain HTTP reach this machine. A second client
 * built without the switch stands for the program. Failures come back as FirmwareNetworkError
 * values through failureOf, so tests check their kind, URL and message. Progress is checked
 * through the calls a Progress records.
 */
#include "features/firmware/io_firmware_http_client.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/firmware/manual_timers.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::ManualTimers;
using test::runTask;
using test::waitUntil;

// The failure of a task, or none when it succeeded.
template <typename T>
QCoro::Task<std::optional<FirmwareNetworkError>> failureOf(QCoro::Task<T> task) {
  // Awaiting the moved task rethrows its failure here. Only FirmwareNetworkError becomes a value;
  // any other exception still leaves the coroutine.
  try {
    co_await std::move(task);
  } catch (const FirmwareNetworkError& error) {
    co_return error;
  }
  co_return std::nullopt;
}

// Records each (received, total) report in order. The callback captures this, so the Progress must
// outlive the transfer it watches.
struct Progress {
  std::vector<std::pair<qint64, std::optional<qint64>>> calls;
  FirmwareDownloadProgress callback() {
    return [this](qint64 received, std::optional<qint64> total) { calls.emplace_back(received, total); };
  }
};

QByteArray pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // Bytes vary with position, so a body that arrives shortened, repeated or out of order no longer
  // compares equal.
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
  return bytes;
}

class IoFirmwareHttpClientTest : public ::testing::Test {
 protected:
  IoFirmwareHttpClientTest() : client(IoFirmwareHttpClient::Options{10s, 30s, timers.factory(), true}) {}

  // Declared before client because members are built in declaration order and the client's
  // constructor takes timers.factory(). On teardown the client is destroyed first, then the server
  // and the timers.
  ManualTimers timers;
  LoopbackHttpServer server;
  IoFirmwareHttpClient client;
};

TEST_F(IoFirmwareHttpClientTest, FetchesTextWithTheUserAgentAndBytesWithProgress) {
  server.serve("/config.json", QStringLiteral("{\"名\": \"固件\"}").toUtf8());
  EXPECT_EQ(runTask(client.fetchText(server.url("/config.json"))), QStringLiteral("{\"名\": \"固件\"}"));
  // The server keeps the user agent of the last request it saw.
  EXPECT_EQ(server.lastUserAgent(), QByteArray("RuvaControl"));

  const QByteArray image = pattern(300'000);
  server.serve("/grbl.bin", image);
  Progress progress;
  EXPECT_EQ(runTask(client.fetchBytes(server.url("/grbl.bin"), progress.callback())), image);
  ASSERT_FALSE(progress.calls.empty());
  // Received counts only grow from one report to the next.
  for (std::size_t i = 1; i < progress.calls.size(); ++i) {
    EXPECT_GT(progress.calls[i].first, progress.calls[i - 1].first);
  }
  // The last report carries the whole size both as received and, from the Content-Length, as
  // total: 300000 of 300000.
  EXPECT_EQ(progress.calls.back(), (std::pair<qint64, std::optional<qint64>>{image.size(), image.size()}));

  // Without a Content-Length there is no total, and the body still arrives whole.
  server.serve("/plain.bin", LoopbackHttpServer::Route{200, image, std::nullopt, true});
  Progress unannounced;
  EXPECT_EQ(runTask(client.fetchBytes(server.url("/plain.bin"), unannounced.callback())), image);
  ASSERT_FALSE(unannounced.calls.empty());
  // With no Content-Length the total stays nullopt, even on the last report.
  EXPECT_EQ(unannounced.calls.back().second, std::nullopt);
}

TEST_F(IoFirmwareHttpClientTest, FailuresAreNetworkErrorsOfTheirKind) {
  using Route = LoopbackHttpServer::Route;
  struct Row {
    const char* name;
    Route route;
    FirmwareNetworkFailure failure;
    QString message;  // checked when not empty
  };
  // fetchText is bounded by the catalogue cap. The rows test one byte above it both with a
  // declared length and without one.
  const qint64 cap = IoFirmwareHttpClient::kCatalogMaxBytes;
  const std::vector<Row> rows = {
      {"not found", Route{404, "gone"}, FirmwareNetworkFailure::status, "HTTP 404"},
      {"server error", Route{500, ""}, FirmwareNetworkFailure::status, "HTTP 500"},
      {"malformed UTF-8", Route{200, "{\"a\": \"\xC3\x28\"}"}, FirmwareNetworkFailure::encoding, ""},
      {"declared above the cap", Route{200, "{}", cap + 1}, FirmwareNetworkFailure::tooLarge, ""},
      {"undeclared above the cap", Route{200, QByteArray(cap + 1, ' '), std::nullopt, true},
       FirmwareNetworkFailure::tooLarge, ""},
      {"redirect to plain http elsewhere",
       Route{302, "", std::nullopt, false, std::nullopt, "http://example.com/x"},
       FirmwareNetworkFailure::insecure, ""},
  };
  for (const Row& row : rows) {
    // Each row replaces the route at the same path. The failure's URL is therefore the one
    // requested, even for the redirect row.
    server.serve("/doc", row.route);
    const auto failure = runTask(failureOf(client.fetchText(server.url("/doc"))));
    ASSERT_TRUE(failure) << row.name;
    EXPECT_EQ(failure->failure(), row.failure) << row.name << ": " << failure->toString().toStdString();
    EXPECT_EQ(failure->url(), server.url("/doc")) << row.name;
    if (!row.message.isEmpty()) EXPECT_EQ(failure->message(), row.message) << row.name;
  }
  // Exactly at the cap is still accepted.
  server.serve("/doc", Route{200, QByteArray(cap, ' ')});
  EXPECT_EQ(runTask(client.fetchText(server.url("/doc"))).size(), cap);

  // Nothing listens on a closed port.
  quint16 closedPort = 0;
  {
    // This server is destroyed at the end of the block, leaving its port with nothing listening,
    // so the fetch fails as transport.
    LoopbackHttpServer gone;
    closedPort = gone.port();
  }
  const auto refused =
      runTask(failureOf(client.fetchText(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->failure(), FirmwareNetworkFailure::transport);
}

TEST_F(IoFirmwareHttpClientTest, OnlyHttpsToOtherMachinesIsFetched) {
  struct Row {
    const char* url;
    bool allowed;         // for the program
    bool allowedInTests;  // with the tests' loopback switch
  };
  const std::vector<Row> rows = {
      {"https://updates.example.com/config.json", true, true},
      {"HTTPS://updates.example.com/a", true, true},
      {"https://10.0.0.1/a", true, true},
      {"http://updates.example.com/config.json", false, false},
      {"http://10.0.0.1/a", false, false},
      {"http://127.0.0.1:8080/a", false, true},
      {"http://127.0.0.2/a", false, true},
      {"http://localhost/a", false, true},
      {"http://LOCALHOST./a", false, true},
      {"http://[::1]:9/a", false, true},
      {"http://[::ffff:127.0.0.1]/a", false, true},
      {"http://0.0.0.0/a", false, true},
      {"https://127.0.0.1/a", false, false},
      {"https://localhost/a", false, false},
      {"https://api.localhost/a", false, false},
      {"https://[::1]/a", false, false},
      {"https://[::ffff:7f00:1]/a", false, false},
      {"https://0.0.0.0/a", false, false},
      {"https://[::]/a", false, false},
      {"ftp://127.0.0.1/a", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"", false, false},
      {"https://", false, false},
  };
  // Built without the loopback switch, as the program's own client is.
  IoFirmwareHttpClient program(IoFirmwareHttpClient::Options{10s, 30s, timers.factory()});
  for (const Row& row : rows) {
    const QUrl url(QString::fromLatin1(row.url));
    EXPECT_EQ(IoFirmwareHttpClient::isAllowedUrl(url), row.allowed) << row.url;
    EXPECT_EQ(IoFirmwareHttpClient::isAllowedUrl(url, true), row.allowedInTests) << row.url;
    // Only refused URLs are fetched, so the test never reaches a real host, and each must fail as
    // insecure.
    if (row.allowed) continue;
    const auto failure = runTask(failureOf(program.fetchBytes(QString::fromLatin1(row.url))));
    ASSERT_TRUE(failure) << row.url;
    EXPECT_EQ(failure->failure(), FirmwareNetworkFailure::insecure) << row.url;
  }
  // The program's client never reaches the server in the test process.
  server.serve("/config.json", QByteArray("{}"));
  const auto local = runTask(failureOf(program.fetchText(server.url("/config.json"))));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->failure(), FirmwareNetworkFailure::insecure);
  // Zero requests shows the refusal happens before connecting, not on the response.
  EXPECT_EQ(server.totalRequests(), 0);
}

TEST_F(IoFirmwareHttpClientTest, RedirectsPassTheSameRuleAndNeverLeaveHttps) {
  struct Row {
    const char* from;
    const char* to;
    bool followed;
    bool followedInTests;
  };
  // A redirect is followed only when its target passes the same rule and the chain never drops
  // from https to http. Https to a loopback target is refused even with the switch. Loopback http
  // to loopback http is followed only with the switch.
  const std::vector<Row> rows = {
      {"https://updates.example.com/a", "https://cdn.example.com/b", true, true},
      {"https://updates.example.com/a", "http://127.0.0.1:8080/b", false, false},
      {"https://updates.example.com/a", "http://localhost/b", false, false},
      {"https://updates.example.com/a", "https://127.0.0.1/b", false, false},
      {"https://updates.example.com/a", "https://localhost./b", false, false},
      {"https://updates.example.com/a", "http://cdn.example.com/b", false, false},
      {"http://127.0.0.1:1/a", "http://127.0.0.1:2/b", false, true},
      {"http://127.0.0.1:1/a", "http://cdn.example.com/b", false, false},
  };
  for (const Row& row : rows) {
    const QUrl from(QString::fromLatin1(row.from));
    const QUrl to(QString::fromLatin1(row.to));
    EXPECT_EQ(IoFirmwareHttpClient::acceptsRedirect(from, to), row.followed) << row.from << " -> " << row.to;
    EXPECT_EQ(IoFirmwareHttpClient::acceptsRedirect(from, to, true), row.followedInTests)
        << row.from << " -> " << row.to;
  }

  // Through a real transfer: a redirect to this machine's plain HTTP is refused before it is
  // followed, even where the first address may be local.
  using Route = LoopbackHttpServer::Route;
  LoopbackHttpServer other;
  other.serve("/secret", QByteArray("local service"));
  // A second server stands for another local service, and the first answers /hop with a 302 to it.
  server.serve("/hop", Route{302, "", std::nullopt, false, std::nullopt, other.url("/secret").toUtf8()});
  const auto followed = runTask(client.fetchText(server.url("/hop")));
  // Followed because the fixture client has the switch and both ends are loopback.
  EXPECT_EQ(followed, QStringLiteral("local service"));  // the tests' switch, loopback to loopback
  server.serve("/out", Route{302, "", std::nullopt, false, std::nullopt, "http://updates.example.com/x"});
  const auto refused = runTask(failureOf(client.fetchText(server.url("/out"))));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->failure(), FirmwareNetworkFailure::insecure);
  // The refusal message names the refused target.
  EXPECT_EQ(refused->message(), QStringLiteral("重定向到不允许的地址 http://updates.example.com/x"));
}

TEST_F(IoFirmwareHttpClientTest, AStalledBodyEndsAtTheIdleTimeOut) {
  server.serve("/stall.bin", LoopbackHttpServer::Route{200, pattern(1000), std::nullopt, false, 100});
  // No timer exists before a fetch starts.
  ASSERT_TRUE(timers.running() == nullptr);
  Progress progress;
  // Calling fetchBytes starts the transfer at once, which is why a timer is already running on the
  // next line.
  auto task = failureOf(client.fetchBytes(server.url("/stall.bin"), progress.callback()));
  // Connecting is watched with the connect time-out, the body with the idle time-out.
  ASSERT_TRUE(timers.running());
  EXPECT_EQ(timers.running()->delay, 10s);
  ASSERT_TRUE(waitUntil([&] { return !progress.calls.empty(); }));
  ASSERT_TRUE(timers.running());
  // After the first bytes the newest timer is the idle one; running() looks only at the last timer
  // made.
  EXPECT_EQ(timers.running()->delay, 30s);
  // The route sends 100 bytes and then stalls.
  EXPECT_EQ(progress.calls.back().first, 100);
  // Firing by hand stands in for 30 s without data.
  ASSERT_TRUE(timers.fire());
  const auto failure = runTask(std::move(task));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->failure(), FirmwareNetworkFailure::timeout);
  EXPECT_EQ(failure->message(), QStringLiteral("下载停滞超过 30 秒"));
}

TEST_F(IoFirmwareHttpClientTest, AConnectionThatDoesNotComeUpEndsAtTheConnectTimeOut) {
  server.serve("/slow", QByteArray("x"));
  auto task = failureOf(client.fetchText(server.url("/slow")));
  // Fired before any event is processed, so the transfer cannot have connected and the connect
  // time-out's message is expected.
  ASSERT_TRUE(timers.fire());  // before the event loop could connect
  const auto failure = runTask(std::move(task));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->failure(), FirmwareNetworkFailure::timeout);
  EXPECT_EQ(failure->message(), QStringLiteral("连接超时（10 秒）"));
}

TEST_F(IoFirmwareHttpClientTest, CancelEndsRunningTransfersAndTheClientWorksAfterwards) {
  // Each response stalls after 10 bytes, so both transfers stay open until cancelled.
  server.serve("/stall.bin", LoopbackHttpServer::Route{200, pattern(1000), std::nullopt, false, 10});
  Progress progress;
  auto first = failureOf(client.fetchBytes(server.url("/stall.bin"), progress.callback()));
  auto second = failureOf(client.fetchBytes(server.url("/stall.bin")));
  // Waiting for both requests and a first progress report makes sure cancel meets transfers that
  // are running.
  ASSERT_TRUE(waitUntil([&] { return server.requestCount("/stall.bin") == 2 && !progress.calls.empty(); }));
  client.cancel();
  for (auto* task : {&first, &second}) {
    const auto failure = runTask(std::move(*task));
    ASSERT_TRUE(failure);
    // Both concurrent transfers end as cancelled, not as time-outs or transport failures.
    EXPECT_TRUE(failure->cancelled()) << failure->toString().toStdString();
  }
  // After cancel and close, a new fetch on the same client still succeeds.
  client.close();
  server.serve("/ok", QByteArray("fine"));
  EXPECT_EQ(runTask(client.fetchText(server.url("/ok"))), QStringLiteral("fine"));
}

TEST_F(IoFirmwareHttpClientTest, DestroyingTheClientEndsItsTransfers) {
  server.serve("/stall.bin", LoopbackHttpServer::Route{200, pattern(1000), std::nullopt, false, 10});
  // A separately owned client, so it can be destroyed while its transfer runs.
  auto owned = LoopbackHttpServer::client();
  auto task = failureOf(owned->fetchBytes(server.url("/stall.bin")));
  ASSERT_TRUE(waitUntil([&] { return server.requestCount("/stall.bin") == 1; }));
  // Destroying the client while its request is open ends the awaiting task as cancelled.
  owned.reset();
  const auto failure = runTask(std::move(task));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->cancelled());
}

TEST_F(IoFirmwareHttpClientTest, FileDownloadsStreamToDiskAndLeaveNothingOnFailure) {
  QTemporaryDir dir;
  const QByteArray installer = pattern(700'000);
  server.serve("/setup.exe", installer);
  const QString path = dir.filePath("setup.exe");
  Progress progress;
  // fetchToFile takes the target path, an optional progress callback and a size cap. Here the cap
  // is 1 MiB, above the 700000-byte body.
  runTask(client.fetchToFile(server.url("/setup.exe"), path, progress.callback(), 1 << 20));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), installer);
  EXPECT_EQ(progress.calls.back().first, installer.size());

  // A name that already exists is never written through.
  const auto exists = runTask(failureOf(client.fetchToFile(server.url("/setup.exe"), path)));
  ASSERT_TRUE(exists);
  EXPECT_EQ(exists->failure(), FirmwareNetworkFailure::file);
  // The file is still open from the first check, so it is rewound before it is read again.
  written.seek(0);
  EXPECT_EQ(written.readAll(), installer);

  struct Row {
    const char* name;
    LoopbackHttpServer::Route route;
    qint64 cap;
  };
  // A cap below the body, an HTTP error, and a body shorter than its declared length. Each must
  // fail and leave no file at the target.
  const std::vector<Row> rows = {
      {"above the cap", {200, installer}, 500'000},
      {"not found", {404, "missing"}, 1 << 20},
      {"body cut short", {200, installer.left(1000), installer.size()}, 1 << 20},
  };
  for (const Row& row : rows) {
    server.serve("/bad.exe", row.route);
    const QString target = dir.filePath("bad.exe");
    const auto failure = runTask(failureOf(client.fetchToFile(server.url("/bad.exe"), target, {}, row.cap)));
    EXPECT_TRUE(failure) << row.name;
    EXPECT_FALSE(QFile::exists(target)) << row.name;
  }

  // The stall after 5000 bytes keeps the download open while the file is checked.
  server.serve("/stall.exe", LoopbackHttpServer::Route{200, installer, std::nullopt, false, 5000});
  Progress partial;
  const QString stalled = dir.filePath("stalled.exe");
  auto task = failureOf(client.fetchToFile(server.url("/stall.exe"), stalled, partial.callback()));
  ASSERT_TRUE(waitUntil([&] { return !partial.calls.empty(); }));
  // The target name exists on disk while the download runs.
  EXPECT_TRUE(QFile::exists(stalled));
  client.cancel();
  const auto cancelled = runTask(std::move(task));
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->cancelled());
  // Cancelling removes the partial file.
  EXPECT_FALSE(QFile::exists(stalled));
  // Only the first download remains. The failed and cancelled ones leave no other file in the
  // folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"setup.exe"});
}

}  // namespace
}  // namespace orbel
