/*
 * Picks the screen text for a setting's name, description and group. It prefers the caller's
 * messages and falls back to the table row, or to the given text when no message matches.
 */
#include "connection/protocol/grbl/grbl_config_labels.h"

namespace orbel {

QString grblCfgName(const ProtocolTexts& l10n, int number, const GrblConfigMeta* meta) {
  // Only settings 40 to 46 have name messages, and an empty message counts as missing.
  if (number >= 40 && number <= 46) {
    const QString message = l10n.grblCfgName(number);
    if (!message.isEmpty()) return message;
  }
  return meta ? meta->name : QString();
}

QString grblCfgDescription(const ProtocolTexts& l10n, int number, const GrblConfigMeta* meta) {
  const QString message = l10n.grblCfgDesc(number);
  if (!message.isEmpty()) return message;
  return meta ? meta->description : QString();
}

QString grblCfgGroup(const ProtocolTexts& l10n, const QString& group) {
  if (group == QStringView(u"系统")) return l10n.grblCfgGroupSystem();
  if (group == QStringView(u"限制")) return l10n.grblCfgGroupLimits();
  if (group == QStringView(u"激光")) return l10n.grblCfgGroupLaser();
  if (group == QStringView(u"RUVA")) return l10n.grblCfgGroupRuva();
  if (group == QStringView(u"步进")) return l10n.grblCfgGroupSteps();
  if (group == QStringView(u"速度")) return l10n.grblCfgGroupSpeed();
  if (group == QStringView(u"加速度")) return l10n.grblCfgGroupAccel();
  if (group == QStringView(u"行程")) return l10n.grblCfgGroupTravel();
  if (group == QStringView(u"其他")) return l10n.grblCfgGroupOther();
  // A group name not in the list above, including one the caller made up, is shown as given.
  return group;
}

}  // namespace orbel
