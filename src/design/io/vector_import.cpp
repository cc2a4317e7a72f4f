/*
 * Turns DXF or SVG bytes into a VectorImportResult, and outlines into a design. readFile opens the
 * file and passes its bytes to readBytes. readBytes sends them to fromDxf or fromSvg, then logs
 * what was skipped and how many outlines and colours were found. document() builds groups and
 * elements from entities and does no reading. A failed result carries its failure and no entities.
 */
#include "design/io/vector_import.h"

#include <QFile>
#include <map>
#include <set>

#include "core/logging/app_logger.h"
#include "design/dxf/dxf_loader.h"
#include "design/dxf/dxf_units.h"
#include "design/model/design_group.h"
#include "design/model/dxf_element.h"
#include "design/svg/svg_loader.h"

namespace orbel {

namespace {

// Every kind except SVG gets the DXF tag, matching readBytes, which sends every non-SVG kind to
// the DXF reader.
QString tagOf(ImportFileKind kind) {
  return kind == ImportFileKind::svg ? QStringLiteral("[SVG] ") : QStringLiteral("[DXF] ");
}

// Logs the character count after UTF-8 decoding, then parses the same bytes as UTF-8 text.
VectorImportResult fromDxf(const QByteArray& bytes) {
  AppLogger::instance().info(
      QStringLiteral("[DXF] 读取到 %1 字符，解析中...").arg(QString::fromUtf8(bytes).size()));
  const DxfParseResult parsed =
      DxfLoader::parseUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
  VectorImportResult r;
  r.entities = parsed.entities;
  r.skippedCount = parsed.skippedCount();
  r.skippedSummary = parsed.skippedSummary();
  r.dxfUnitsCode = parsed.unitsCode;
  // Unit code 0 logs nothing. Any other code logs its symbol and the scale factor, to ten
  // significant digits.
  if (parsed.unitsCode != 0)
    AppLogger::instance().info(QStringLiteral("[DXF] 图纸单位 %1，已换算为毫米（×%2）")
                                   .arg(DxfUnits::symbol(parsed.unitsCode))
                                   .arg(parsed.unitScale, 0, 'g', 10));
  if (parsed.hiddenCount > 0)
    AppLogger::instance().info(
        QStringLiteral("[DXF] 关闭或冻结图层上的 %1 个实体未导入").arg(parsed.hiddenCount));
  return r;
}

VectorImportResult fromSvg(const QByteArray& bytes) {
  AppLogger::instance().info(QStringLiteral("[SVG] 读取到 %1 字节，解析中...").arg(bytes.size()));
  const SvgParseResult parsed = SvgLoader::parse(bytes);
  VectorImportResult r;
  // A refusal returns with only failure set, with no entities, counts or truncation, so readBytes
  // stops before its summary logs.
  if (parsed.refusal) {
    switch (*parsed.refusal) {
      case SvgRefusal::notSvg:
        r.failure = VectorImportFailure::notSvg;
        AppLogger::instance().warning(QStringLiteral("[SVG] 不是可读的 SVG 文档"));
        break;
      case SvgRefusal::tooLarge:
        r.failure = VectorImportFailure::svgTooLarge;
        AppLogger::instance().warning(QStringLiteral("[SVG] 文档过大，已拒绝"));
        break;
      case SvgRefusal::tooComplex:
        r.failure = VectorImportFailure::svgTooComplex;
        AppLogger::instance().warning(QStringLiteral("[SVG] 嵌套或引用过多，已拒绝"));
        break;
    }
    return r;
  }
  r.entities = parsed.entities;
  r.skippedCount = parsed.notImportedCount();
  r.skippedSummary = parsed.notImportedSummary();
  // A truncated result still carries the outlines that were recorded.
  r.truncated = parsed.truncated;
  if (parsed.truncated) AppLogger::instance().warning(QStringLiteral("[SVG] 轮廓超出上限，其余图形未导入"));
  return r;
}

}  // namespace

// Counts distinct colour values, not entities. Entities of colours 1, 1 and 5 give 2.
int VectorImportResult::colorCount() const {
  std::set<int> colors;
  for (const DxfEntity& e : entities) colors.insert(e.color);
  return int(colors.size());
}

VectorImportResult VectorImport::readFile(const QString& path, ImportFileKind kind) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    AppLogger::instance().error(tagOf(kind) + QStringLiteral("读取文件失败: ") + file.errorString());
    VectorImportResult r;
    r.failure = VectorImportFailure::unreadableFile;
    return r;
  }
  // Larger than any drawing reader accepts; reading it whole would only exhaust memory.
  if (kind == ImportFileKind::svg && file.size() > SvgDocumentScan::kMaxBytes) {
    AppLogger::instance().warning(QStringLiteral("[SVG] 文档过大，已拒绝"));
    VectorImportResult r;
    r.failure = VectorImportFailure::svgTooLarge;
    return r;
  }
  return readBytes(file.readAll(), kind);
}

VectorImportResult VectorImport::readBytes(const QByteArray& bytes, ImportFileKind kind) {
  VectorImportResult r = kind == ImportFileKind::svg ? fromSvg(bytes) : fromDxf(bytes);
  // A failure was already logged by the reader, so only a successful read gets the skipped and
  // count lines.
  if (r.failure) return r;
  const QString tag = tagOf(kind);
  if (r.skippedCount > 0)
    AppLogger::instance().warning(
        tag + QStringLiteral("跳过 %1 个不支持的实体: %2").arg(r.skippedCount).arg(r.skippedSummary));
  if (r.entities.empty())
    AppLogger::instance().warning(tag + QStringLiteral("未解析到任何实体"));
  else
    AppLogger::instance().info(
        tag + QStringLiteral("解析到 %1 实体，%2 种颜色").arg(r.entities.size()).arg(r.colorCount()));
  return r;
}

DesignDocument VectorImport::document(const std::vector<DxfEntity>& entities, const GroupSettings& settings) {
  std::map<int, int> groupOfColor;
  std::vector<DesignGroup> groups;
  std::vector<ElementPtr> elements;
  for (const DxfEntity& e : entities) {
    // try_emplace inserts only for a new colour, giving it the next group position. For example,
    // colours 7, 3, 7 map 7 to 0 and 3 to 1, and only two groups are made, with indexes 0 and 1.
    auto [it, added] = groupOfColor.try_emplace(e.color, int(groups.size()));
    if (added) groups.push_back(DesignGroup::newGroup(it->second, GroupType::vector).copyWith(settings));
  }
  int id = 0;
  // Ids run "import-1", "import-2" and so on in entity order. Every colour was mapped by the loop
  // above, so the lookup always finds a group.
  for (const DxfEntity& e : entities) {
    elements.push_back(std::make_shared<const DxfElement>(
        ElementCommon{QStringLiteral("import-%1").arg(++id), groupOfColor[e.color], {}, 1, 1},
        std::vector<VectorPath>{e.path}));
  }
  return DesignDocument(std::move(groups), std::move(elements));
}

}  // namespace orbel
