#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "design/font/font_family.h"
#include "design/font/font_style_kind.h"

namespace orbel {

class TtfFont;

// Finds the computer's fonts, groups them into families of up to six styles, and loads fonts on
// demand. Everything it loads or lists stays cached for the life of the process (fonts
// installed while the program runs show after a restart). Runs on the user-interface thread.
class FontService {
 public:
  struct Config {
    std::vector<QString> directories;
    // Whether subfolders are searched too: fontconfig's folders are trees, Windows' are flat.
    bool recursive = false;
    std::vector<QString> fallbackCandidates;
    int languageId = 1033;
  };

  // The process-wide service over the system's font folders and fallback candidates.
  static FontService& instance();
  explicit FontService(Config config);

  static std::vector<QString> systemFontDirectories();
  static bool systemDirectoriesAreTrees();
  static std::vector<QString> systemFallbackCandidates();

  // The families sorted by name; listed on the first call, the same list afterwards.
  QCoro::Task<std::vector<FontFamily>> listFamilies();
  // The same, synchronously.
  const std::vector<FontFamily>& families();

  // The family the text dialog preselects: a well-known CJK family, else any CJK family, else 0.
  static int defaultFamilyIndex(const std::vector<FontFamily>& families);
  static FontStyleKind styleKind(const QString& styleName);
  // The slot key of a style kind: "常规", "细" or "加粗", with "斜体" appended when italic.
  static QString styleKey(const FontStyleKind& kind);
  // Whether a family name (with its file paths) suggests a font with Chinese/Japanese glyphs.
  static bool looksCjk(const QString& text);

  // The font of a file, from the cache or read whole and parsed. Throws FontFormatError when
  // the file cannot be read or is not a usable font.
  std::shared_ptr<const TtfFont> load(const QString& path);
  // Up to three fonts that map "中" or "あ", from the candidates; found once.
  const std::vector<std::shared_ptr<const TtfFont>>& loadFallbacks();
  std::shared_ptr<const TtfFont> loadFallback();

 private:
  std::vector<FontFamily> scan() const;
  std::vector<QString> fontFiles() const;

  Config config_;
  std::optional<std::vector<FontFamily>> families_;
  std::optional<std::vector<std::shared_ptr<const TtfFont>>> fallbacks_;
  std::map<QString, std::shared_ptr<const TtfFont>> fonts_;
};

}  // namespace orbel
