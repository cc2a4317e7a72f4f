/*
 * Holds the text dialog's window-free rules as stateless static functions: finding the first
 * family and style from a font path or from saved defaults, filtering family indices by a search,
 * reading typed decimals with a fallback, and the font grid's column and scroll arithmetic.
 */
#include "features/text/text_dialog_model.h"

#include <algorithm>
#include <cmath>

#include "design/font/font_service.h"

namespace orbel {

TextDialogModel::FontChoice TextDialogModel::initialForEdit(const std::vector<FontFamily>& families,
                                                            const QString& fontPath) {
  // Scans in order, so when two styles share the path the earliest family and style win.
  for (int f = 0; f < static_cast<int>(families.size()); ++f) {
    const auto& styles = families[f].styles;
    for (int s = 0; s < static_cast<int>(styles.size()); ++s) {
      if (styles[s].path == fontPath) return {f, s};
    }
  }
  // Also returned for an empty list, so the pair indexes a style only when families is non-empty.
  return {0, 0};
}

TextDialogModel::FontChoice TextDialogModel::initialForNew(const std::vector<FontFamily>& families,
                                                           const TextDefaults& defaults) {
  if (!defaults.family.isEmpty()) {
    for (int f = 0; f < static_cast<int>(families.size()); ++f) {
      if (families[f].name != defaults.family) continue;
      const auto& styles = families[f].styles;
      for (int s = 0; s < static_cast<int>(styles.size()); ++s) {
        if (styles[s].styleName == defaults.style) return {f, s};
      }
      return {f, 0};
    }
  }
  if (families.empty()) return {0, 0};
  // The service's index is clamped into range, so -1 still picks family 0 and one past the end
  // picks the last.
  return {std::clamp(FontService::defaultFamilyIndex(families), 0, static_cast<int>(families.size()) - 1), 0};
}

std::vector<int> TextDialogModel::filter(const std::vector<FontFamily>& families, const QString& search) {
  const QString needle = search.trimmed().toLower();
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(families.size()); ++i) {
    if (needle.isEmpty() || families[i].name.toLower().contains(needle)) out.push_back(i);
  }
  return out;
}

double TextDialogModel::readNumber(const QString& text, double fallback) {
  bool ok = false;
  // Commas become points, so "2,5" reads 2.5, while "1,000.5" becomes "1.000.5", fails and gives
  // the fallback; infinities and NaN fall back too.
  const double v = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

int TextDialogModel::gridColumns(int width) {
  // Integer division floors: width 500 gives 2 columns, 100 gives 0 raised to 1, 2000 gives 10
  // capped at 8.
  return std::clamp(width / kTileMinWidth, 1, kMaxColumns);
}

int TextDialogModel::scrollTo(int row, int columns, int tileHeight, int maxScroll) {
  const int line = row / std::max(columns, 1);
  return std::clamp(line * tileHeight, 0, std::max(maxScroll, 0));
}

TextElement::BuildArgs TextDialogModel::buildArgs(const QString& id, const QString& fontPath,
                                                  const QString& text, const QString& height,
                                                  const QString& lineSpacing, const QString& charSpacing) {
  TextElement::BuildArgs args;
  args.id = id;
  args.fontPath = fontPath;
  args.text = text;
  // Each field falls back on its own, so an empty height gives 10 mm while typed spacings are
  // kept.
  args.heightMm = readNumber(height, kDefaultHeightMm);
  args.lineSpacing = readNumber(lineSpacing, kDefaultLineSpacing);
  args.charSpacing = readNumber(charSpacing, kDefaultCharSpacing);
  return args;
}

}  // namespace orbel
