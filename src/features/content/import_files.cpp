/*
 * Each builder passes QtConcurrent::run a lambda holding its own copy of the path, awaits the
 * future and gets back a read record: a read error, a size and the decoded or parsed result. Only
 * the worker touches the file; logging and the callbacks run after the await. A read error ends
 * the builder with an empty result. Otherwise the outcome is logged, passed-over entities are
 * reported through the callback, and drawings are returned centred by centerDxfEntities.
 */
#include "features/content/import_files.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <set>

#include "core/async/await_future.h"
#include "core/logging/app_logger.h"
#include "design/dxf/dxf_loader.h"
#include "design/image/image_decode_error.h"
#include "design/image/image_decoder.h"
#include "design/svg/svg_loader.h"

namespace orbel {

namespace {

// When readError is set the other fields are unset; a null image with no readError means decoding
// failed.
struct ImageRead {
  std::optional<QString> readError;
  qint64 bytes = 0;
  QImage image;
};

struct SvgRead {
  std::optional<QString> readError;
  qint64 bytes = 0;
  SvgParseResult parsed;
};

// characters counts the decoded text's length, not the file's bytes.
struct DxfRead {
  std::optional<QString> readError;
  qint64 characters = 0;
  DxfParseResult parsed;
};

}  // namespace

QCoro::Task<std::shared_ptr<const ImageElement>> ImportFiles::buildImageElement(QString id, QString path) {
  AppLogger& log = AppLogger::instance();
  auto work = [path] {
    ImageRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      out.readError = file.errorString();
      return out;
    }
    const QByteArray bytes = file.readAll();
    // readAll does not throw, so a failed or partial read is seen only through the device's error
    // state.
    if (file.error() != QFileDevice::NoError) {
      out.readError = file.errorString();
      return out;
    }
    out.bytes = bytes.size();
    // A decode error becomes a null image, so it is told apart from a read error and logged as a
    // warning, not an error.
    try {
      out.image = ImageDecoder::decode(bytes);
    } catch (const ImageDecodeError&) {
      out.image = QImage();
    }
    return out;
  };
  const ImageRead read = co_await awaitFuture(QtConcurrent::run(work));
  if (read.readError) {
    log.error(QStringLiteral("[图像] 读取文件失败: ") + path, *read.readError);
    co_return std::shared_ptr<const ImageElement>{};
  }
  log.info(QStringLiteral("[图像] 读取到 ") + QString::number(read.bytes) +
           QStringLiteral(" 字节，解码中..."));
  // The caller gets the same null element for an unreadable and an undecodable picture; only the
  // log tells them apart.
  if (read.image.isNull()) {
    log.warning(QStringLiteral("[图像] 解码失败，可能是不支持的格式"));
    co_return std::shared_ptr<const ImageElement>{};
  }
  const int w = read.image.width();
  const int h = read.image.height();
  log.info(QStringLiteral("[图像] 解码成功: ") + QString::number(w) + QLatin1Char('x') + QString::number(h) +
           QStringLiteral(" -> 输出 ") + QString::number(w * ImageElement::kImportMmPerPixel) +
           QLatin1Char('x') + QString::number(h * ImageElement::kImportMmPerPixel) + QStringLiteral("mm"));
  co_return ImageElement::imported(id, read.image, path);
}

QCoro::Task<std::vector<DxfEntity>> ImportFiles::buildDxfEntities(QString path, SkippedCallback onSkipped) {
  AppLogger& log = AppLogger::instance();
  auto work = [path] {
    DxfRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      out.readError = file.errorString();
      return out;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      out.readError = file.errorString();
      return out;
    }
    // Bytes are decoded as UTF-8 before parsing, whatever encoding the file declares.
    const QString text = QString::fromUtf8(bytes);
    out.characters = text.size();
    out.parsed = DxfLoader::parse(text);
    return out;
  };
  const DxfRead read = co_await awaitFuture(QtConcurrent::run(work));
  if (read.readError) {
    log.error(QStringLiteral("[DXF] 读取文件失败"), *read.readError);
    co_return std::vector<DxfEntity>{};
  }
  log.info(QStringLiteral("[DXF] 读取到 ") + QString::number(read.characters) +
           QStringLiteral(" 字符，解析中..."));
  // Skipped entities are reported before the empty check, so a drawing made only of unsupported
  // entities still passes its summary to the caller.
  const int skipped = read.parsed.skippedCount();
  if (skipped > 0) {
    const QString summary = read.parsed.skippedSummary();
    log.warning(QStringLiteral("[DXF] 跳过 ") + QString::number(skipped) +
                QStringLiteral(" 个不支持的实体: ") + summary);
    if (onSkipped) onSkipped(summary, skipped);
  }
  if (read.parsed.entities.empty()) {
    log.warning(QStringLiteral("[DXF] 未解析到任何实体"));
    co_return std::vector<DxfEntity>{};
  }
  // The set counts distinct colour values for the log line only; the entities are returned with
  // their colours as parsed.
  std::set<int> colours;
  for (const DxfEntity& e : read.parsed.entities) colours.insert(e.color);
  log.info(QStringLiteral("[DXF] 解析到 ") + QString::number(read.parsed.entities.size()) +
           QStringLiteral(" 实体，") + QString::number(colours.size()) + QStringLiteral(" 种颜色"));
  co_return centerDxfEntities(read.parsed.entities);
}

QCoro::Task<std::vector<DxfEntity>> ImportFiles::buildSvgEntities(QString path, SkippedCallback onSkipped,
                                                                  RefusedCallback onRefused) {
  AppLogger& log = AppLogger::instance();
  auto work = [path] {
    SvgRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      out.readError = file.errorString();
      return out;
    }
    // The size comes from the file's metadata before any read, so an oversized document is refused
    // without being loaded.
    out.bytes = file.size();
    // Larger than the reader accepts: reading it whole would only exhaust memory.
    if (out.bytes > SvgDocumentScan::kMaxBytes) {
      out.parsed.refusal = SvgRefusal::tooLarge;
      return out;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      out.readError = file.errorString();
      return out;
    }
    out.parsed = SvgLoader::parse(bytes);
    return out;
  };
  const SvgRead read = co_await awaitFuture(QtConcurrent::run(work));
  if (read.readError) {
    log.error(QStringLiteral("[SVG] 读取文件失败"), *read.readError);
    co_return std::vector<DxfEntity>{};
  }
  log.info(QStringLiteral("[SVG] 读取到 ") + QString::number(read.bytes) +
           QStringLiteral(" 字节，解析中..."));
  // A refusal is reported through onRefused only; the skip callback is not called for a refused
  // document.
  if (read.parsed.refusal) {
    switch (*read.parsed.refusal) {
      case SvgRefusal::notSvg:
        log.warning(QStringLiteral("[SVG] 不是可读的 SVG 文档"));
        break;
      case SvgRefusal::tooLarge:
        log.warning(QStringLiteral("[SVG] 文档过大，已拒绝"));
        break;
      case SvgRefusal::tooComplex:
        log.warning(QStringLiteral("[SVG] 嵌套或引用过多，已拒绝"));
        break;
    }
    if (onRefused) onRefused(*read.parsed.refusal);
    co_return std::vector<DxfEntity>{};
  }
  // A truncated parse is only logged; the outlines read up to the limit are still returned.
  if (read.parsed.truncated) log.warning(QStringLiteral("[SVG] 轮廓超出上限，其余图形未导入"));
  const int skipped = read.parsed.notImportedCount();
  if (skipped > 0) {
    const QString summary = read.parsed.notImportedSummary();
    log.warning(QStringLiteral("[SVG] 跳过 ") + QString::number(skipped) +
                QStringLiteral(" 个不支持的实体: ") + summary);
    if (onSkipped) onSkipped(summary, skipped);
  }
  if (read.parsed.entities.empty()) {
    log.warning(QStringLiteral("[SVG] 未解析到任何实体"));
    co_return std::vector<DxfEntity>{};
  }
  std::set<int> colours;
  for (const DxfEntity& e : read.parsed.entities) colours.insert(e.color);
  log.info(QStringLiteral("[SVG] 解析到 ") + QString::number(read.parsed.entities.size()) +
           QStringLiteral(" 实体，") + QString::number(colours.size()) + QStringLiteral(" 种颜色"));
  co_return centerDxfEntities(read.parsed.entities);
}

}  // namespace orbel
