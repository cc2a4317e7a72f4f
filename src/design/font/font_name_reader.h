#pragma once

#include <QString>
#include <optional>

#include "design/font/font_name_info.h"

namespace orbel {

// Reads a font file's family and style names without loading the file: the first 64 KiB, and
// the name table on its own when it lies further in. For a collection, its first font.
class FontNameReader {
 public:
  static constexpr qint64 kHeadBytes = 65536;

  // Absent when the font has no family name. Throws FontFormatError for a file that cannot be
  // read or is not a font.
  static std::optional<FontNameInfo> read(const QString& path, int languageId);

  // The Windows language id for names: Chinese (traditional for Taiwan, Hong Kong, Macau),
  // Japanese, Korean, else English.
  static int languageIdForLocale(const QString& localeName);
  static int systemLanguageId();
};

}  // namespace orbel
