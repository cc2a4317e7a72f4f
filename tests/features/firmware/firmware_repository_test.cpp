/*
 * Tests FirmwareRepository against a loopback HTTP server. It covers fetching and parsing the
 * remote catalogue, downloading images with progress reports, checking each image against the CRC
 * its catalogue entry names, caching verified images so that a changed CRC forces a new download,
 * and ending a running download by cancel or destruction. Each test drives the repository's
 * coroutines with runTask. Expected failures pass through outcomeOf so they can be rethrown and
 * matched by type. The fixture points the application logger at a fresh temporary directory before
 * each test, so firmwareLog can compare the exact firmware lines a call wrote.
 */
#include "features/firmware/firmware_repository.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "connection/protocol/ruva/ruva_crc.h"
#include "core/logging/app_logger.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using test::logMessage;
using test::LoopbackHttpServer;
using test::readLines;
using test::runTask;

// QCoro's task cannot carry an exception_ptr as its value.
struct Outcome {
  // Null when the wrapped task finished without throwing; otherwise it holds the exception the
  // task ended with.
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    co_return Outcome{std::current_exception()};
  }
  co_return Outcome{};
}

class FirmwareRepositoryTest : public ::testing::Test {
 protected:
  // Each test starts a fresh logger writing into its own temporary directory, so firmwareLog sees
  // only this test's lines.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  // Resets again so the logger is not left writing into logDir when the fixture deletes that
  // directory.
  void TearDown() override { AppLogger::instance().resetForTesting(); }

  // Reads the whole log file in order and keeps logMessage of every line containing the [固件] tag,
  // so a test can compare the firmware entries as an exact list.
  QStringList firmwareLog() const {
    QStringList messages;
    for (const QString& line : readLines(*AppLogger::instance().logFilePath())) {
      if (line.contains(QStringLiteral("[固件]"))) messages << logMessage(line);
    }
    return messages;
  }

  // Builds a catalogue entry for a grbl v1.1.9 image served at path. The CRC defaults to the real
  // CRC of image, so passing crc lets a test name one the served bytes cannot match. The other
  // numeric fields are fixed values these tests never vary.
  FirmwareBin binFor(const QString& path, const QByteArray& image,
                     std::optional<std::uint32_t> crc = std::nullopt) {
    return FirmwareBin{RuvaDeviceApp::grbl,
                       RuvaVersion{1, 1, 9},
                       server.url(path),
                       crc.value_or(ruvaCrc32(image)),
                       7,
                       0x08010000,
                       QStringLiteral("grbl_v1.1.9")};
  }

  QTemporaryDir logDir;
  LoopbackHttpServer server;
  // Initialised after server because it needs server's URL; members are built in declaration
  // order. Its catalogue path is the one FetchesAndParsesTheCatalogue serves.
  FirmwareRepository repository{server.url("/v1/configs/ruva_orbel/config.json"),
                                LoopbackHttpServer::client()};
};

TEST_F(FirmwareRepositoryTest, FetchesAndParsesTheCatalogue) {
  // Two enabled, complete bundles and one disabled entry. The repository must keep the two, count
  // the third as skipped, and log the fetch URL, the skip count and the kept bundles' display
  // strings, in that order.
  server.serve("/v1/configs/ruva_orbel/config.json", R"({"firmware": {
    "bin": [
      {"fw_type": "system", "fw_version": "3.1.0", "bin_url": "https://h/s", "bin_crc": "1", "bin_check_code": "2", "bin_flash_addr": "3"},
      {"fw_type": "grbl", "fw_version": "1.1.9", "bin_url": "https://h/g", "bin_crc": "1", "bin_check_code": "2", "bin_flash_addr": "3"}],
    "bundle": [
      {"enable": true, "bundle_type": "release", "bundle_version": "3.1.0", "hw_supported": "1.0", "model_supported": "0x21", "fw_bundle": "system_v3.1.0,grbl_v1.1.9"},
      {"enable": true, "bundle_type": "preview_2", "bundle_version": "3.2.0", "hw_supported": "1.0", "model_supported": "0x21", "fw_bundle": "system_v3.1.0,grbl_v1.1.9"},
      {"enable": false}]}})");
  const FirmwareCatalog catalog = runTask(repository.fetchCatalog());
  ASSERT_EQ(catalog.bundles.size(), 2u);
  const QString url = server.url("/v1/configs/ruva_orbel/config.json");
  EXPECT_EQ(firmwareLog(), (QStringList{
                               "[固件] 取远端配置 " + url,
                               "[固件] 配置里有 1 个固件包被跳过（未启用 / 字段缺失或无法解析）",
                               "[固件] 配置里有 2 个可用固件包：" + catalog.bundles[0].display() + ", " +
                                   catalog.bundles[1].display(),
                           }));

  // An empty JSON array is valid JSON but not the expected object, so the failure must be a format
  // error, not a network one.
  server.serve("/v1/configs/ruva_orbel/config.json", "[]");
  const auto broken = runTask(outcomeOf(repository.fetchCatalog()));
  EXPECT_THROW(std::rethrow_exception(broken.error), FirmwareFormatError);
  // An HTTP 503 from the same path must surface as FirmwareNetworkError instead.
  server.serve("/v1/configs/ruva_orbel/config.json", LoopbackHttpServer::Route{503, "busy"});
  const auto unavailable = runTask(outcomeOf(repository.fetchCatalog()));
  EXPECT_THROW(std::rethrow_exception(unavailable.error), FirmwareNetworkError);
}

TEST_F(FirmwareRepositoryTest, AVerifiedImageIsCachedAndServedWithoutTheNetwork) {
  QByteArray image(200'000, '\0');
  // The bytes run 0, 7, 14, … and wrap modulo 256, so a reordered or truncated copy would not
  // compare equal.
  for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
  server.serve("/grbl.bin", image);
  const FirmwareBin bin = binFor("/grbl.bin", image);
  // The callback keeps only the latest report. Both values must equal the full size afterwards,
  // which shows the last report covers every byte and that a total was known.
  qint64 lastReceived = 0;
  std::optional<qint64> lastTotal;
  EXPECT_EQ(runTask(repository.fetchBin(bin,
                                        [&](qint64 received, std::optional<qint64> total) {
                                          lastReceived = received;
                                          lastTotal = total;
                                        })),
            image);
  EXPECT_EQ(lastReceived, image.size());
  EXPECT_EQ(lastTotal, image.size());
  EXPECT_TRUE(repository.isCached(bin));

  // A second fetch of the verified bin: the request count stays at 1 and the log shows a cache hit
  // instead of a download.
  EXPECT_EQ(runTask(repository.fetchBin(bin)), image);
  EXPECT_EQ(server.requestCount("/grbl.bin"), 1);
  EXPECT_EQ(firmwareLog(), (QStringList{"[固件] 下载 grbl v1.1.9", "[固件] grbl 固件校验通过，200000 字节",
                                        "[固件] 用缓存的 grbl 固件（200000 字节）"}));

  // dispose drops the cached image: isCached turns false and the next fetch goes back to the
  // server, making the count 2.
  repository.dispose();
  EXPECT_FALSE(repository.isCached(bin));
  EXPECT_EQ(runTask(repository.fetchBin(bin)), image);
  EXPECT_EQ(server.requestCount("/grbl.bin"), 2);
}

TEST_F(FirmwareRepositoryTest, AnImageRepublishedUnderTheSameAddressIsDownloadedAgain) {
  const QByteArray first("first image of the grbl application");
  const QByteArray second("second image, published at the same address");
  // Both entries share one address, but binFor gives each the CRC of its own bytes, so the two
  // entries differ only in CRC.
  const FirmwareBin before = binFor("/grbl.bin", first);
  const FirmwareBin after = binFor("/grbl.bin", second);
  server.serve("/grbl.bin", first);
  EXPECT_EQ(runTask(repository.fetchBin(before)), first);

  // The catalogue now names a new CRC for the same address: the cached image is not it.
  server.serve("/grbl.bin", second);
  EXPECT_EQ(runTask(repository.fetchBin(after)), second);
  EXPECT_EQ(server.requestCount("/grbl.bin"), 2);
  EXPECT_TRUE(repository.isCached(after));
  EXPECT_FALSE(repository.isCached(before));
  EXPECT_EQ(runTask(repository.fetchBin(after)), second);
  EXPECT_EQ(server.requestCount("/grbl.bin"), 2);

  // A catalogue still naming the old CRC gets a refusal, never the other image, and no cache.
  const auto stale = runTask(outcomeOf(repository.fetchBin(before)));
  // The server now returns the second image, whose CRC is not before's. The request is still made
  // (count 3), but the image is refused and the cached after image stays in place.
  EXPECT_THROW(std::rethrow_exception(stale.error), FirmwareCrcError);
  EXPECT_TRUE(repository.isCached(after));
  EXPECT_EQ(server.requestCount("/grbl.bin"), 3);

  // forget removes only this bin's cached image, so fetching it again downloads it (count 4).
  repository.forget(after);
  EXPECT_FALSE(repository.isCached(after));
  EXPECT_EQ(runTask(repository.fetchBin(after)), second);
  EXPECT_EQ(server.requestCount("/grbl.bin"), 4);
}

TEST_F(FirmwareRepositoryTest, ACorruptedImageIsRefusedAndNeverCached) {
  const QByteArray image("firmware image bytes");
  server.serve("/bad.bin", image);
  // XOR with 1 flips the lowest bit, so the named CRC always differs from the real one; for
  // example, a real 0x1234ABCD becomes 0x1234ABCC.
  const std::uint32_t expected = ruvaCrc32(image) ^ 0x1;
  const FirmwareBin bin = binFor("/bad.bin", image, expected);
  // Runs twice to show a refused image is never cached: the second attempt downloads again, which
  // brings the request count to 2.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto failure = runTask(outcomeOf(repository.fetchBin(bin)));
    try {
      std::rethrow_exception(failure.error);
    } catch (const FirmwareCrcError& error) {
      EXPECT_EQ(error.expected(), expected);
      EXPECT_EQ(error.actual(), ruvaCrc32(image));
      // Both CRCs appear as upper-case hexadecimal without zero padding, as QString::number with
      // base 16 and toUpper produce them.
      EXPECT_EQ(error.toString(), QStringLiteral("FirmwareCrcError(期望 0x%1，实际 0x%2)")
                                      .arg(QString::number(expected, 16).toUpper(),
                                           QString::number(ruvaCrc32(image), 16).toUpper()));
    } catch (...) {
      ADD_FAILURE() << "not a CRC error";
    }
    EXPECT_FALSE(repository.isCached(bin));
  }
  EXPECT_EQ(server.requestCount("/bad.bin"), 2);
  // The last firmware log line names the same expected and actual CRCs as the error.
  EXPECT_EQ(firmwareLog().last(), QStringLiteral("[固件] grbl 固件校验失败：期望 0x%1，实际 0x%2")
                                      .arg(QString::number(expected, 16).toUpper(),
                                           QString::number(ruvaCrc32(image), 16).toUpper()));
}

TEST_F(FirmwareRepositoryTest, AnImageAboveTheCapIsRefusedBeforeItArrives) {
  // The route is set one byte over IoFirmwareHttpClient::kImageMaxBytes while its body is the
  // single byte "x". The expected tooLarge failure shows the refusal does not wait for an
  // oversized body to be received.
  server.serve("/huge.bin", LoopbackHttpServer::Route{200, "x", IoFirmwareHttpClient::kImageMaxBytes + 1});
  const auto failure = runTask(outcomeOf(repository.fetchBin(binFor("/huge.bin", "x"))));
  try {
    std::rethrow_exception(failure.error);
  } catch (const FirmwareNetworkError& error) {
    EXPECT_EQ(error.failure(), FirmwareNetworkFailure::tooLarge);
  } catch (...) {
    ADD_FAILURE() << "not a network error";
  }
}

TEST_F(FirmwareRepositoryTest, CancelAndDisposalEndARunningDownload) {
  // A slow 5000-byte route. The test waits until the progress callback reports 100 bytes, so the
  // download is known to be under way when it is ended.
  server.serve("/slow.bin", LoopbackHttpServer::Route{200, QByteArray(5000, 'x'), std::nullopt, false, 100});
  const FirmwareBin bin = binFor("/slow.bin", QByteArray(5000, 'x'));
  // One pass ends the download with cancel and the other by destroying the repository. Both must
  // end the task with a network error marked cancelled.
  for (const bool destroy : {false, true}) {
    // A repository owned by this loop rather than the fixture, so it can be destroyed
    // mid-download. Its catalogue URL is never fetched here.
    auto owned =
        std::make_unique<FirmwareRepository>(server.url("/config.json"), LoopbackHttpServer::client());
    qint64 received = 0;
    // The task is only collected by runTask after the download has been ended. Until then,
    // waitUntil must see progress reach 100.
    auto task = outcomeOf(owned->fetchBin(bin, [&](qint64 r, std::optional<qint64>) { received = r; }));
    ASSERT_TRUE(test::waitUntil([&] { return received == 100; }));
    if (destroy) {
      owned.reset();
    } else {
      owned->cancel();
    }
    const Outcome outcome = runTask(std::move(task));
    try {
      std::rethrow_exception(outcome.error);
    } catch (const FirmwareNetworkError& error) {
      EXPECT_TRUE(error.cancelled()) << destroy;
    } catch (...) {
      ADD_FAILURE() << "not a cancelled download";
    }
    // After destruction there is no repository to ask. After cancel, the partial download must not
    // count as cached.
    if (owned) EXPECT_FALSE(owned->isCached(bin));
  }
}

// Runs without the fixture. The build's default catalogue URL must use https and pass the HTTP
// client's URL check.
TEST(FirmwareRepositoryBuildTest, TheConfiguredCatalogueIsHttps) {
  EXPECT_TRUE(FirmwareRepository::defaultCatalogUrl().startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(IoFirmwareHttpClient::isAllowedUrl(QUrl(FirmwareRepository::defaultCatalogUrl())));
}

}  // namespace
}  // namespace orbel
