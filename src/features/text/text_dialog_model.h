#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/settings/text_defaults.h"
#include "design/font/font_family.h"
#include "design/model/text_element.h"

namespace orbel {

// The rules of the text dialog that need no window: which font is chosen first, which families a
// search shows, how typed numbers are read and how the font grid is laid out.
class TextDialogModel {
 public:
  static constexpr int kTwoPaneMinWidth = 700;
  static constexpr int kTileMinWidth = 198;
  static constexpr int kTileHeight = 80;
  static constexpr int kRowHeight = 44;
  static constexpr int kMaxColumns = 8;
  static constexpr double kDefaultHeightMm = 10;
  static constexpr double kDefaultLineSpacing = 1;
  static constexpr double kDefaultCharSpacing = 0;

  struct FontChoice {
    int family = 0;
    int style = 0;
    bool operator==(const FontChoice&) const = default;
  };

  // Editing: the first family and style whose file is the element's font; else the first family.
  static FontChoice initialForEdit(const std::vector<FontFamily>& families, const QString& fontPath);
  // New text: the family named exactly as the default, in it the default style or its first;
  // without such a family the service's default family with its first style.
  static FontChoice initialForNew(const std::vector<FontFamily>& families, const TextDefaults& defaults);

  // Indices of the families whose lower-cased name contains the lower-cased trimmed search text.
  static std::vector<int> filter(const std::vector<FontFamily>& families, const QString& search);

  // A typed decimal ("2,5" too), or the fallback when it is not a finite number.
  static double readNumber(const QString& text, double fallback);

  // Columns of the font grid at a width: floor(width / 198), clamped to 1..8.
  static int gridColumns(int width);
  // The first scroll position that shows the selected row: row / columns × tile height, clamped.
  static int scrollTo(int row, int columns, int tileHeight, int maxScroll);

  // What the preview and OK build from the typed fields.
  static TextElement::BuildArgs buildArgs(const QString& id, const QString& fontPath, const QString& text,
                                          const QString& height, const QString& lineSpacing,
                                          const QString& charSpacing);
};

}  // namespace orbel
