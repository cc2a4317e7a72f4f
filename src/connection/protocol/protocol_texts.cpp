/*
 * Holds the English defaults that need more than a literal: one shared instance, a label joiner,
 * and setting names and descriptions looked up in the GRBL settings metadata table.
 */
#include "connection/protocol/protocol_texts.h"

#include "connection/protocol/grbl/grbl_config_meta_table.h"

namespace orbel {

const ProtocolTexts& ProtocolTexts::english() {
  // A function-local static, built once on the first call and then shared by every caller.
  static const ProtocolTexts texts;
  return texts;
}

QString ProtocolTexts::channelVersionWithLabel(const QString& version, const QString& label,
                                               int number) const {
  return version + QLatin1Char(' ') + label + QLatin1Char(' ') + QString::number(number);
}

QString ProtocolTexts::grblCfgName(int number) const {
  if (number < 40 || number > 46) return {};
  const GrblConfigMeta* meta = GrblConfigMetaTable::meta(number);
  return meta ? meta->name : QString();
}

QString ProtocolTexts::grblCfgDesc(int number) const {
  const GrblConfigMeta* meta = GrblConfigMetaTable::meta(number);
  return meta ? meta->englishDescription : QString();
}

}  // namespace orbel
