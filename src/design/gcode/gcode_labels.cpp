/*
 * Writes group names and headers in English whatever the interface language is. The default stored
 * names are replaced by the English localized ones, and groupHeader joins the name with the feed,
 * S value, loop count and laser word.
 */
#include "design/gcode/gcode_labels.h"

#include "l10n/app_localizations.h"

namespace orbel {

std::string GcodeLabels::groupName(const DesignGroup& group) {
  const AppLocalizations& english = lookupAppLocalizations(QStringLiteral("en"));
  const int n = group.index + 1;
  // The default name holds the index counted from 1, so the group at index 0 matches only the name
  // ending in 1; a renamed group keeps its stored text.
  if (group.name == QStringLiteral("矢量组 %1").arg(n)) return english.groupVectorName(n).toStdString();
  if (group.name == QStringLiteral("图像组 %1").arg(n)) return english.groupImageName(n).toStdString();
  return group.name.toStdString();
}

std::string GcodeLabels::groupHeader(const DesignGroup& group, const std::string& feedText, int s,
                                     const std::string& laserWord) {
  return groupName(group) + " (F" + feedText + " S" + std::to_string(s) + " loop " +
         std::to_string(group.settings.loopCount) + " " + laserWord + ")";
}

}  // namespace orbel
