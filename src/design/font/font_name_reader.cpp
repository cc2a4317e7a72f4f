/*
 * Reads a font's names from only the first kHeadBytes of the file. It finds the first font's table
 * directory and its name record, then slices the name table out of that head when it lies inside,
 * and otherwise seeks and reads just that table. The language helpers turn a locale name into the
 * language id used to choose among the names.
 */
#include "design/font/font_name_reader.h"

#include <QFile>
#include <QLocale>

#include "design/font/font_bytes.h"
#include "design/font/ttf_font.h"

namespace orbel {

std::optional<FontNameInfo> FontNameReader::read(const QString& path, int languageId) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FontFormatError("cannot open the file");
  const QByteArray head = file.read(kHeadBytes);
  const FontBytes bytes{QByteArrayView(head)};
  // A head too short for the header or directory count throws FontFormatError through these
  // checked reads.
  const uint64_t font = TtfFont::firstFontOffset(bytes);
  const uint16_t numTables = bytes.u16(font + 4);
  for (uint32_t i = 0; i < numTables; ++i) {
    // Directory records follow the 12-byte font header, 16 bytes each, with the offset at +8 and
    // the length at +12.
    const uint64_t rec = font + 12 + uint64_t(i) * 16;
    if (!bytes.contains(rec, 16)) break;  // the directory runs past what was read
    if (bytes.tag(rec) != "name") continue;
    const uint64_t offset = bytes.u32(rec + 8);
    const uint64_t length = bytes.u32(rec + 12);
    // Table offsets count from the file start, so they index the head directly.
    if (bytes.contains(offset, length)) {
      return TtfFont::readNameInfoFromTable(QByteArrayView(head).sliced(qsizetype(offset), qsizetype(length)),
                                            languageId);
    }
    // Both values are at most 2³²−1, so their sum cannot overflow the 64-bit check.
    if (offset + length > uint64_t(file.size()) || !file.seek(qint64(offset))) {
      throw FontFormatError("name table outside the file");
    }
    const QByteArray table = file.read(qint64(length));
    if (uint64_t(table.size()) != length) throw FontFormatError("name table cut short");
    return TtfFont::readNameInfoFromTable(table, languageId);
  }
  // A font with no name table gives no names.
  return std::nullopt;
}

int FontNameReader::languageIdForLocale(const QString& localeName) {
  const QString name = localeName.toLower();
  if (name.startsWith(QLatin1String("zh"))) {
    // Example: "zh_TW" lowers to "zh_tw", contains "tw" and gives 1028; "zh_CN" gives 2052.
    const bool traditional = name.contains(QLatin1String("tw")) || name.contains(QLatin1String("hk")) ||
                             name.contains(QLatin1String("mo"));
    return traditional ? 1028 : 2052;
  }
  if (name.startsWith(QLatin1String("ja"))) return 1041;
  if (name.startsWith(QLatin1String("ko"))) return 1042;
  return 1033;
}

int FontNameReader::systemLanguageId() {
  return languageIdForLocale(QLocale::system().name());
}

}  // namespace orbel
