/*
 * Builds a small design document and checks that OpenContourReport::of counts open outlines only
 * in groups that are both filled and set to output. The report lists each such group with its
 * count and name, and can give the total and the joined names.
 */
#include "design/gcode/open_contour_report.h"

#include <gtest/gtest.h>

#include "design/model/design_document.h"
#include "design/model/dxf_element.h"

namespace orbel {
namespace {

// Makes an element from the polylines, then returns a copy with its group index set to that group.
ElementPtr drawing(int group, std::vector<Polyline> polylines) {
  ElementPtr e = DxfElement::fromPolylines("d" + QString::number(group), polylines);
  return e->copyWith(ElementChanges{.groupIndex = group});
}

DesignGroup group(int index, QString name, bool fill, bool output = true,
                  GroupType type = GroupType::vector) {
  DesignGroup g = DesignGroup::newGroup(index, type, fill);
  g.name = std::move(name);
  g.settings.output = output;
  return g;
}

TEST(OpenContourReportTest, CountsOpenOutlinesOfFilledOutputGroupsOnly) {
  const Polyline open{{{0, 0}, {5, 5}}, false};
  const Polyline closed{{{0, 0}, {5, 0}, {5, 5}}, true};
  const Polyline dot{{{1, 1}}, false};
  // Group 1 is not filled and group 2 is not output, so their open lines are ignored. Single-point
  // polylines are not counted, so B counts 2 across its two elements and A counts 1. Group 4 is
  // left out, giving a total of 3 and the names joined with "、".
  const DesignDocument doc({group(0, "A", true), group(1, "Outline", false), group(2, "Off", true, false),
                            group(3, "B", true), group(4, "Closed only", true)},
                           {drawing(0, {open, closed, closed}), drawing(1, {open, open}), drawing(2, {open}),
                            drawing(3, {open, dot}), drawing(3, {open}), drawing(4, {closed, dot})});
  const OpenContourReport report = OpenContourReport::of(doc);
  EXPECT_EQ(report.entries, (std::vector<OpenContourReport::Entry>{{1, "A"}, {2, "B"}}));
  ASSERT_EQ(report.groups.size(), 2u);
  EXPECT_EQ(report.groups[1].index, 3);
  EXPECT_EQ(report.total(), 3);
  EXPECT_EQ(report.names(), "A、B");
  EXPECT_EQ(OpenContourReport::of(DesignDocument()).total(), 0);
}

}  // namespace
}  // namespace orbel
