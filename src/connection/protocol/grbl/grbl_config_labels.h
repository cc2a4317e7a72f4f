#pragma once

#include <QString>

#include "connection/protocol/grbl/grbl_config_meta_table.h"
#include "connection/protocol/protocol_texts.h"

namespace orbel {

// Screen texts of the settings editor, from the caller's catalogue.

// Settings 40 to 46 by their messages; every other setting by the table's English name
// (empty without a row).
QString grblCfgName(const ProtocolTexts& l10n, int number, const GrblConfigMeta* meta);
// The row's description message; a number without a message shows the row's Chinese description.
QString grblCfgDescription(const ProtocolTexts& l10n, int number, const GrblConfigMeta* meta);
// The Chinese group names mapped to their messages; any other text unchanged.
QString grblCfgGroup(const ProtocolTexts& l10n, const QString& group);

}  // namespace orbel
