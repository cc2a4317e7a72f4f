/*
 * Tests the widget-free rules behind the text dialog against a fixed list of three font families.
 * The rules cover choosing the starting font for a new or edited text, filtering families by a
 * search, reading typed numbers with fallbacks, and sizing and scrolling the font grid. A
 * FontChoice is a pair of indexes: a family in that list and a style within it.
 */
#include "features/text/text_dialog_model.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

// Builds a family whose styles all share the same first field and differ only by style name and
// file path.
FontFamily family(const QString& name, std::vector<std::pair<QString, QString>> styles, bool cjk = false) {
  FontFamily f{name, {}, cjk};
  for (const auto& [styleName, path] : styles) f.styles.push_back({QStringLiteral("常规"), styleName, path});
  return f;
}

// The family at index 0 has two styles, index 1 has three, and index 2 has one and is flagged CJK.
// All expected indexes below refer to this order.
const std::vector<FontFamily> kFamilies{
    family("Cantarell", {{"Regular", "/f/c-r.otf"}, {"Bold", "/f/c-b.otf"}}),
    family("DejaVu Sans", {{"Book", "/f/dv.ttf"}, {"Bold", "/f/dv-b.ttf"}, {"Oblique", "/f/dv-o.ttf"}}),
    family("Noto Sans CJK SC", {{"Regular", "/f/noto.ttc"}}, true),
};

TEST(TextDialogModel, ANewTextStartsInTheDefaultFontOrTheServicesChoice) {
  struct Row {
    QString familyName;
    QString styleName;
    TextDialogModel::FontChoice expected;
  };
  // A family that is found, but with an unknown or empty style, starts at its first style. Any
  // family name that is not matched exactly gives {2, 0} with this list.
  const std::vector<Row> rows{
      {"DejaVu Sans", "Bold", {1, 1}},
      {"DejaVu Sans", "Light", {1, 0}},
      {"DejaVu Sans", "", {1, 0}},
      // Names match exactly: case differs, so the default family is not found.
      {"dejavu sans", "Bold", {2, 0}},
      {"Not Installed", "Bold", {2, 0}},
      {"", "", {2, 0}},
  };
  for (const Row& r : rows) {
    TextDefaults defaults;
    defaults.family = r.familyName;
    defaults.style = r.styleName;
    EXPECT_EQ(TextDialogModel::initialForNew(kFamilies, defaults), r.expected) << r.familyName.toStdString();
  }
  // An empty family list gives {0, 0}.
  EXPECT_EQ(TextDialogModel::initialForNew({}, TextDefaults{}), (TextDialogModel::FontChoice{0, 0}));
}

TEST(TextDialogModel, EditingFindsTheElementsFontFileElseTheFirstFamily) {
  // Editing looks fonts up by file path, so the oblique file gives family 1, style 2. A path that
  // is not in the list gives {0, 0}.
  EXPECT_EQ(TextDialogModel::initialForEdit(kFamilies, "/f/dv-o.ttf"), (TextDialogModel::FontChoice{1, 2}));
  EXPECT_EQ(TextDialogModel::initialForEdit(kFamilies, "/f/c-b.otf"), (TextDialogModel::FontChoice{0, 1}));
  EXPECT_EQ(TextDialogModel::initialForEdit(kFamilies, "/gone/font.ttf"),
            (TextDialogModel::FontChoice{0, 0}));
}

TEST(TextDialogModel, SearchMatchesPartsOfNamesWithoutCase) {
  struct Row {
    QString search;
    std::vector<int> shown;
  };
  const std::vector<Row> rows{
      {"", {0, 1, 2}}, {"  ", {0, 1, 2}}, {"sans", {1, 2}}, {" DEJA ", {1}}, {"cjk sc", {2}}, {"zzz", {}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TextDialogModel::filter(kFamilies, r.search), r.shown) << r.search.toStdString();
}

TEST(TextDialogModel, TypedNumbersFallBackWhenUnreadable) {
  struct Row {
    QString text;
    double fallback;
    double expected;
  };
  const std::vector<Row> rows{
      {"12.5", 10, 12.5}, {" 7 ", 10, 7},  {"2,5", 1, 2.5}, {"abc", 10, 10},
      {"", 1, 1},         {"inf", 10, 10}, {"nan", 0, 0},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(TextDialogModel::readNumber(r.text, r.fallback), r.expected);
  // buildArgs applies the same fallbacks: an unreadable height, an unreadable line spacing and an
  // empty character spacing give 10, 1 and 0.
  const auto args = TextDialogModel::buildArgs("id", "/f", "Hi", "abc", "x", "");
  EXPECT_DOUBLE_EQ(args.heightMm, 10);
  EXPECT_DOUBLE_EQ(args.lineSpacing, 1);
  EXPECT_DOUBLE_EQ(args.charSpacing, 0);
}

TEST(TextDialogModel, TheGridHasOneColumnPer198UnitsUpToEight) {
  // Columns are the width divided by 198, kept between 1 and 8. For example, 396 gives 2, 800
  // gives 4 (4.04 rounded down), and 5000 is capped at 8.
  const std::vector<std::pair<int, int>> rows{{0, 1},   {197, 1},  {198, 1}, {396, 2},
                                              {800, 4}, {1584, 8}, {5000, 8}};
  for (const auto& [width, columns] : rows) EXPECT_EQ(TextDialogModel::gridColumns(width), columns) << width;
  // These values fit item 9 in 4 columns sitting in row 2, so 2 × 80 = 160, which is under the
  // 1000 limit. With a limit of 100 the result becomes 100.
  EXPECT_EQ(TextDialogModel::scrollTo(9, 4, 80, 1000), 160);
  EXPECT_EQ(TextDialogModel::scrollTo(9, 4, 80, 100), 100);
  EXPECT_EQ(TextDialogModel::scrollTo(0, 1, 44, 0), 0);
}

}  // namespace
}  // namespace orbel
