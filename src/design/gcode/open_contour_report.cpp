/*
 * Goes through the document's groups in order and, for each output vector group with fill on,
 * counts the open outlines of two or more points across its elements. A group with any such
 * outline adds a name/count entry and a copy of the group at the same index in both lists.
 */
#include "design/gcode/open_contour_report.h"

#include <QStringList>

#include "design/model/design_document.h"

namespace orbel {

OpenContourReport OpenContourReport::of(const DesignDocument& document) {
  OpenContourReport report;
  for (const DesignGroup& group : document.groups()) {
    if (!group.settings.output || group.type != GroupType::vector || !group.settings.fill) continue;
    int count = 0;
    for (const ElementPtr& element : document.elementsOfGroup(group.index)) {
      for (const Polyline& polyline : element->localPolylines())
        if (!polyline.closed && polyline.points.size() >= 2) ++count;
    }
    if (count < 1) continue;
    report.entries.push_back({count, group.name});
    report.groups.push_back(group);
  }
  return report;
}

int OpenContourReport::total() const {
  int sum = 0;
  // Adds up the per-group counts; 0 when no group was recorded.
  for (const Entry& e : entries) sum += e.count;
  return sum;
}

QString OpenContourReport::names() const {
  QStringList list;
  for (const Entry& e : entries) list.append(e.name);
  return list.join(QStringLiteral("、"));
}

}  // namespace orbel
