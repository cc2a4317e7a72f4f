/*
 * Checks what DesignDocument derives: the selection and its bounds, output order and the next
 * group index. Also covers how new groups take their index, palette colour and default name,
 * copyWith and value equality for documents and group settings, and how the localized helpers show
 * stored names. The rect and emptyText helpers build const elements shared through ElementPtr.
 */
#include "design/model/design_document.h"

#include <gtest/gtest.h>

#include "design/model/localized_names.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"
#include "l10n/app_localizations.h"

namespace orbel {
namespace {

// The ElementCommon point is the centre: a 10 × 10 rect at (0, 0) spans -5 to 5 on both axes, as
// the selection bounds show.
ElementPtr rect(const char* id, int group, Point at, double w = 10, double h = 10) {
  return std::make_shared<const ShapeElement>(ElementCommon{QString::fromUtf8(id), group, at},
                                              ShapeType::rect, w, h, 0);
}

ElementPtr emptyText(const char* id, int group) {
  return std::make_shared<const TextElement>(ElementCommon{QString::fromUtf8(id), group},
                                             TextElement::Content{}, std::vector<Polyline>{});
}

TEST(DesignDocumentTest, AnEmptyDocumentHasNothingDerived) {
  const DesignDocument doc;
  EXPECT_EQ(doc.selected(), nullptr);
  EXPECT_FALSE(doc.selectionBounds().has_value());
  EXPECT_TRUE(doc.outputElementIds().empty());
  EXPECT_EQ(doc.nextGroupIndex(), 0);
  EXPECT_FALSE(doc.activeDrawTool().has_value());
}

TEST(DesignDocumentTest, NewGroupsTakeTheNextIndexItsPaletteColourAndName) {
  std::vector<DesignGroup> groups = {DesignGroup::newGroup(0, GroupType::vector),
                                     DesignGroup::newGroup(3, GroupType::image),
                                     DesignGroup::newGroup(1, GroupType::vector, true)};
  const DesignDocument doc(groups, {});
  // The next index is one past the largest index present, 3 + 1 = 4, not the group count; an empty
  // document gives 0.
  EXPECT_EQ(doc.nextGroupIndex(), 4);
  const DesignGroup g = DesignGroup::newGroup(doc.nextGroupIndex(), GroupType::vector);
  EXPECT_EQ(g.color, 0xFF00BCD4u);
  // Stored default names are Chinese and number groups from one, so index 4 is 矢量组 5 and index 3
  // is 图像组 4. Index 31 comes back to the first palette colour.
  EXPECT_EQ(g.name, QStringLiteral("矢量组 5"));
  EXPECT_EQ(g.settings, GroupSettings{});
  EXPECT_TRUE(groups[2].settings.fill);
  EXPECT_EQ(groups[1].name, QStringLiteral("图像组 4"));
  EXPECT_EQ(DesignGroup::newGroup(31, GroupType::vector).color, DesignGroup::kPalette[0]);
  EXPECT_EQ(DesignGroup::newGroup(30, GroupType::vector).color, 0xFF2E7D32u);
}

TEST(DesignDocumentTest, SelectionFollowsTheOrderOfSelectingAndSkipsMissingIds) {
  const DesignDocument doc(
      {DesignGroup::newGroup(0, GroupType::vector)},
      {rect("a", 0, {0, 0}), rect("b", 0, {100, 0}), emptyText("t", 0)},
      {QStringLiteral("b"), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("gone")});
  // The last id names no element: nothing is "the" selected element, the others still count.
  EXPECT_EQ(doc.selected(), nullptr);
  // selectedAll keeps the order of selectedIds (b, t, a) and drops the id with no element.
  const auto all = doc.selectedAll();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->id(), QStringLiteral("b"));
  EXPECT_EQ(all[2]->id(), QStringLiteral("a"));
  // The text without outline adds nothing to the selection bounds.
  EXPECT_EQ(doc.selectionBounds(), (Rect{-5, -5, 105, 5}));
  const DesignDocument onlyText = doc.copyWith({.selectedIds = std::vector<QString>{QStringLiteral("t")}});
  EXPECT_EQ(onlyText.selected()->id(), QStringLiteral("t"));
  EXPECT_FALSE(onlyText.selectionBounds().has_value());
  // isSelected looks only at the id list, so an id with no element still counts as selected.
  EXPECT_TRUE(doc.isSelected(QStringLiteral("gone")));
  EXPECT_FALSE(onlyText.isSelected(QStringLiteral("a")));
}

TEST(DesignDocumentTest, OutputIdsGoGroupByGroupAndSkipGroupsThatDoNotOutput) {
  std::vector<DesignGroup> groups = {DesignGroup::newGroup(2, GroupType::vector),
                                     DesignGroup::newGroup(0, GroupType::vector),
                                     DesignGroup::newGroup(1, GroupType::vector)};
  // groups[2] is the group with index 1; its output is switched off.
  groups[2] = groups[2].copyWith(groups[2].settings.copyWith({.output = false}));
  const DesignDocument doc(groups, {rect("a", 0, {}), rect("b", 2, {}), rect("c", 1, {}), rect("d", 0, {})},
                           {QStringLiteral("c")});
  // Ids follow the order of the groups list, index 2 then 0, and keep element order within a
  // group. c, in the group with output off, is left out even though it is selected.
  EXPECT_EQ(doc.outputElementIds(),
            (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d")}));
  ASSERT_EQ(doc.elementsOfGroup(0).size(), 2u);
  EXPECT_EQ(doc.elementsOfGroup(0)[1]->id(), QStringLiteral("d"));
}

TEST(DesignDocumentTest, CopyWithAndEquality) {
  const DesignDocument doc({}, {rect("a", 0, {})}, {}, ShapeType::circle);
  EXPECT_EQ(doc.copyWith({}), doc);
  // clearDrawTool wins over an activeDrawTool given in the same call.
  EXPECT_EQ(doc.copyWith({.activeDrawTool = ShapeType::rect, .clearDrawTool = true}).activeDrawTool(),
            std::nullopt);
  EXPECT_EQ(doc.copyWith({.activeDrawTool = ShapeType::rect}).activeDrawTool(), ShapeType::rect);
  // Equal values in different instances are equal documents; a changed element is not.
  const DesignDocument same({}, {rect("a", 0, {})}, {}, ShapeType::circle);
  EXPECT_EQ(same, doc);
  EXPECT_NE(doc.copyWith({.elements = std::vector<ElementPtr>{rect("a", 0, {1, 0})}}), doc);
  EXPECT_NE(doc.copyWith({.groups = std::vector<DesignGroup>{DesignGroup::newGroup(0, GroupType::vector)}}),
            doc);
}

TEST(DesignDocumentTest, SettingsCopyKeepsEveryFieldNotGiven) {
  GroupSettings s;
  // Fields not passed to copyWith keep their value, so the third MxControl field stays 0. The
  // std::nullopt passed to ZConfig::copyWith keeps its middle field at 0.
  s.m7 = s.m7.copyWith(false, 1.5);
  s.z = s.z.copyWith(true, std::nullopt, -0.5);
  const GroupSettings next = s.copyWith({.power = 40, .scanDir = ScanDirection::leftRight});
  EXPECT_EQ(next.power, 40);
  EXPECT_EQ(next.scanDir, ScanDirection::leftRight);
  // Putting power and scanDir back to their old values gives settings equal to s, so copyWith
  // changed nothing else.
  EXPECT_EQ(next.copyWith({.power = s.power, .scanDir = s.scanDir}), s);
  EXPECT_EQ(next.m7, (MxControl{false, 1.5, 0}));
  EXPECT_EQ(next.z, (ZConfig{true, 0, -0.5}));
}

TEST(LocalizedNamesTest, DefaultGroupNamesAreTranslatedOthersShownAsStored) {
  const AppLocalizations& en = AppLocalizations::of();
  DesignGroup vector = DesignGroup::newGroup(4, GroupType::vector);
  DesignGroup image = DesignGroup::newGroup(0, GroupType::image);
  DesignGroup renamed = vector;
  renamed.name = QStringLiteral("Logo");
  // A default name that no longer matches its own index is a user's name.
  DesignGroup stale = vector;
  // With index 7 but the default name made for index 4, the name no longer matches its own
  // default, so it is shown as stored.
  stale.index = 7;
  struct Row {
    DesignGroup group;
    QString shown;
  };
  const std::vector<Row> rows = {{vector, en.groupVectorName(5)},
                                 {image, en.groupImageName(1)},
                                 {renamed, QStringLiteral("Logo")},
                                 {stale, QStringLiteral("矢量组 5")}};
  for (const Row& r : rows) EXPECT_EQ(localizedGroupName(r.group, en), r.shown);

  EXPECT_EQ(localizedTypeName(*rect("a", 0, {}), en), en.elementTypeRect());
  // Italic is a suffix wrapped around the base style's name; non-italic light is just the light
  // name.
  EXPECT_EQ(localizedFontStyle({true, FontBaseStyle::bold}, en),
            en.fontStyleItalicSuffix(en.fontStyleBold()));
  EXPECT_EQ(localizedFontStyle({false, FontBaseStyle::light}, en), en.fontStyleLight());
}

}  // namespace
}  // namespace orbel
