/*
 * Finds font files in the configured folders, reads each file's family and style names, and merges
 * them into families sorted by name, each with up to six style slots keyed by the Chinese slot
 * names. Parsed fonts are cached by path, so the fallback search and later callers share one
 * instance per path string. The family list, the fallback list and the parsed fonts are each
 * filled on first use and never refreshed, so no call order is required.
 */
#include "design/font/font_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>

#include "core/logging/app_logger.h"
#include "design/font/font_format_error.h"
#include "design/font/font_name_reader.h"
#include "design/font/ttf_font.h"

namespace orbel {

namespace {

// The order is the slot index that styleKey computes: base 0 regular, 1 light, 2 bold, plus 3 when
// italic.
const std::array<QString, 6> kStyleKeys = {
    QStringLiteral("常规"),     QStringLiteral("细"),     QStringLiteral("加粗"),
    QStringLiteral("常规斜体"), QStringLiteral("细斜体"), QStringLiteral("加粗斜体"),
};

// Case-sensitive substring test, so callers lowercase the text first when Latin needles should
// match in any case.
bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](const char* n) { return text.contains(QString::fromUtf8(n)); });
}

// Decided by extension alone, in any case, so "Arial.TTF" counts; the contents are checked later,
// when the names are read.
bool isFontFile(const QString& path) {
  const QString lower = path.toLower();
  return lower.endsWith(QLatin1String(".ttf")) || lower.endsWith(QLatin1String(".ttc")) ||
         lower.endsWith(QLatin1String(".otf")) || lower.endsWith(QLatin1String(".otc"));
}

struct Entry {
  QString family;
  QString style;
  QString path;
};

}  // namespace

// Constructed once, as a function-local static, from the platform's folders, their recursion rule,
// the fallback candidates and the system language id passed to FontNameReader::read.
FontService& FontService::instance() {
  static FontService service(Config{systemFontDirectories(), systemDirectoriesAreTrees(),
                                    systemFallbackCandidates(), FontNameReader::systemLanguageId()});
  return service;
}

FontService::FontService(Config config) : config_(std::move(config)) {}

std::vector<QString> FontService::systemFontDirectories() {
#ifdef Q_OS_WIN
  std::vector<QString> dirs = {QStringLiteral("C:\\Windows\\Fonts")};
  const QString local = qEnvironmentVariable("LOCALAPPDATA");
  if (!local.isEmpty()) dirs.push_back(local + QStringLiteral("\\Microsoft\\Windows\\Fonts"));
  return dirs;
#else
  // fontconfig's default folders.
  const QString home = QDir::homePath();
  return {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts"),
          home + QStringLiteral("/.local/share/fonts"), home + QStringLiteral("/.fonts")};
#endif
}

bool FontService::systemDirectoriesAreTrees() {
#ifdef Q_OS_WIN
  return false;
#else
  return true;
#endif
}

std::vector<QString> FontService::systemFallbackCandidates() {
#ifdef Q_OS_WIN
  return {QStringLiteral("C:\\Windows\\Fonts\\msyh.ttc"), QStringLiteral("C:\\Windows\\Fonts\\simhei.ttf"),
          QStringLiteral("C:\\Windows\\Fonts\\simsun.ttc")};
#else
  // Debian's packaged CJK fonts, sans-serif first.
  return {QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
          QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
          QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"),
          QStringLiteral("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"),
          QStringLiteral("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")};
#endif
}

// It has no co_await, so the first scan runs on the calling thread; each call returns a copy of
// the cached list.
QCoro::Task<std::vector<FontFamily>> FontService::listFamilies() {
  co_return families();
}

const std::vector<FontFamily>& FontService::families() {
  // Only the first call scans the disk; fonts installed later do not appear.
  if (!families_) families_ = scan();
  return *families_;
}

std::vector<QString> FontService::fontFiles() const {
  std::vector<QString> files;
  for (const QString& dir : config_.directories) {
    if (!QFileInfo(dir).isDir()) continue;
    std::vector<QString> found;
    QDirIterator it(dir, QDir::Files,
                    config_.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
      const QString path = it.next();
      if (isFontFile(path)) found.push_back(path);
    }
    // Sorting each folder fixes the file order, and that order decides which file wins a style
    // slot; folders keep their configured order, so a file from an earlier folder beats one from a
    // later folder.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::vector<FontFamily> FontService::scan() const {
  const std::vector<QString> files = fontFiles();
  std::vector<Entry> entries;
  entries.reserve(files.size());
  for (const QString& path : files) {
    try {
      std::optional<FontNameInfo> names = FontNameReader::read(path, config_.languageId);
      if (!names) {
        AppLogger::instance().warning(QStringLiteral("[字体] 字体文件没有家族名称，已跳过: ") + path);
        continue;
      }
      entries.push_back({std::move(names->family), std::move(names->style), path});
    } catch (const FontFormatError& e) {
      AppLogger::instance().warning(QStringLiteral("[字体] 无法读取字体文件，已跳过: ") + path +
                                    QStringLiteral(" (") + QString::fromUtf8(e.what()) + QStringLiteral(")"));
    }
  }

  // Families in order of first appearance, each with its entries in file order.
  std::vector<std::vector<const Entry*>> groups;
  // Maps each family name to its index in groups, by exact string match, so names that differ only
  // in case form separate families. groups holds pointers into entries, which is not changed after
  // this point, so the pointers stay valid.
  QHash<QString, size_t> groupOf;
  for (const Entry& e : entries) {
    const auto it = groupOf.constFind(e.family);
    if (it == groupOf.constEnd()) {
      groupOf.insert(e.family, groups.size());
      groups.push_back({&e});
    } else {
      groups[*it].push_back(&e);
    }
  }

  std::vector<FontFamily> families;
  families.reserve(groups.size());
  for (const auto& group : groups) {
    FontFamily family{group.front()->family, {}, false};
    std::array<const Entry*, 6> slots{};
    for (const Entry* e : group) {
      // Every style name gives one of the six keys, so slot is always 0..5. For example, "Bold
      // Oblique" is bold and italic, which is index 5. The first file in order keeps a slot; later
      // files of the same kind are dropped.
      const QString key = styleKey(styleKind(e->style));
      const auto slot = std::find(kStyleKeys.begin(), kStyleKeys.end(), key) - kStyleKeys.begin();
      if (!slots[slot]) slots[slot] = e;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i]) family.styles.push_back({kStyleKeys[i], slots[i]->style, slots[i]->path});
    }
    if (family.styles.empty()) family.styles.push_back({kStyleKeys[0], QString(), group.front()->path});
    // The file paths are part of the probe, so a family with a Latin name is still marked CJK when
    // one of its file names matches.
    QString probe = family.name;
    for (const Entry* e : group) probe += QLatin1Char(' ') + e->path;
    family.supportsCjk = looksCjk(probe);
    families.push_back(std::move(family));
  }
  // After grouping the names are unique, so the order is fully determined; QString's < compares
  // UTF-16 code units, not the locale's collation.
  std::sort(families.begin(), families.end(),
            [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; });

  AppLogger& log = AppLogger::instance();
  log.info(
      QStringLiteral("[字体] 枚举到 %1 个字体文件，合并为 %2 个家族").arg(files.size()).arg(families.size()));
  for (const FontFamily& f : families) {
    log.info(QStringLiteral("[字体] 家族: ") + f.name + QStringLiteral(" CJK=") +
             (f.supportsCjk ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" 样式=") +
             QString::number(f.styles.size()));
  }
  return families;
}

// The first pass returns the first CJK family whose lowercased name has a well-known needle; the
// second returns the first CJK family of any name. An empty list also gets 0, so the caller must
// check the size before indexing.
int FontService::defaultFamilyIndex(const std::vector<FontFamily>& families) {
  for (size_t i = 0; i < families.size(); ++i) {
    if (!families[i].supportsCjk) continue;
    if (containsAny(families[i].name.toLower(),
                    {"苹方", "pingfang", "heiti", "黑体", "songti", "宋体", "yahei", "雅黑", "simhei",
                     "simsun", "noto sans cjk", "source han sans", "hiragino sans gb"})) {
      return static_cast<int>(i);
    }
  }
  for (size_t i = 0; i < families.size(); ++i) {
    if (families[i].supportsCjk) return static_cast<int>(i);
  }
  return 0;
}

// Light is tested before bold, so a name with both words is light; a name that matches neither is
// regular. Examples: "SemiBold" is bold, "ExtraLight Italic" is light italic, "Medium" is regular.
FontStyleKind FontService::styleKind(const QString& styleName) {
  const QString s = styleName.toLower();
  FontStyleKind kind;
  kind.italic = containsAny(s, {"italic", "oblique"});
  if (containsAny(s, {"thin", "light"})) {
    kind.base = FontBaseStyle::light;
  } else if (containsAny(s, {"bold", "black", "heavy"})) {
    kind.base = FontBaseStyle::bold;
  }
  return kind;
}

QString FontService::styleKey(const FontStyleKind& kind) {
  const size_t base = kind.base == FontBaseStyle::light ? 1 : kind.base == FontBaseStyle::bold ? 2 : 0;
  return kStyleKeys[kind.italic ? base + 3 : base];
}

bool FontService::looksCjk(const QString& text) {
  // Judged by name alone; the font's character map is not consulted. Latin needles are matched
  // against the lowercased text and Chinese needles against the original.
  return containsAny(text.toLower(), {"cjk", "fallback", "msyh", "yahei", "simhei", "simsun", "simkai",
                                      "fangsong", "songti", "heiti", "kaiti", "mingliu", "dengxian", "wqy",
                                      "pingfang", "hiragino", "yuanti", "lisong", "ligothic"}) ||
         containsAny(text, {"雅黑", "宋体", "黑体", "楷体", "仿宋", "圆体"});
}

std::shared_ptr<const TtfFont> FontService::load(const QString& path) {
  // The cache key is the exact path string, so two spellings of one file load it twice. A failure
  // throws before anything is cached, so a failing path is tried again on every call.
  if (const auto it = fonts_.find(path); it != fonts_.end()) return it->second;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FontFormatError("cannot open font file " + path.toStdString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw FontFormatError("cannot read font file " + path.toStdString());
  // TtfFont's constructor parses the whole file and throws FontFormatError when the font is
  // unusable; nothing is cached in that case.
  auto font = std::make_shared<const TtfFont>(std::move(bytes));
  fonts_.emplace(path, font);
  return font;
}

const std::vector<std::shared_ptr<const TtfFont>>& FontService::loadFallbacks() {
  // The result is cached even when it is empty, so the candidates are searched only once.
  if (fallbacks_) return *fallbacks_;
  std::vector<std::shared_ptr<const TtfFont>> found;
  for (const QString& path : config_.fallbackCandidates) {
    // At most three fonts are accepted, in candidate order; the candidates after that are not
    // opened.
    if (found.size() >= 3) break;
    try {
      auto font = load(path);
      // A nonzero glyph id means the character is mapped; one Han character or one kana is enough
      // to accept the font.
      if (font->cmapLookup(U'中') != 0 || font->cmapLookup(U'あ') != 0) found.push_back(std::move(font));
    } catch (const std::exception&) {
      // A candidate that is missing or broken is simply not used.
    }
  }
  if (found.empty()) {
    AppLogger::instance().warning(QStringLiteral("[字体] 未找到 CJK 兜底字体"));
  } else {
    AppLogger::instance().info(QStringLiteral("[字体] 兜底字体候选: %1 个").arg(found.size()));
  }
  fallbacks_ = std::move(found);
  return *fallbacks_;
}

std::shared_ptr<const TtfFont> FontService::loadFallback() {
  const auto& all = loadFallbacks();
  return all.empty() ? nullptr : all.front();
}

}  // namespace orbel
