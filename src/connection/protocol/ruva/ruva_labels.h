#pragma once

#include <QString>

#include "connection/protocol/protocol_texts.h"
#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// Screen texts of firmware channels and bundles, from the caller's catalogue.

// "release", "preview", "debug" through the catalogue; anything else unchanged.
QString channelLabel(const ProtocolTexts& l10n, const QString& channel);
// The version text alone for release 0; otherwise channelVersionWithLabel.
QString channelVersion(const ProtocolTexts& l10n, const QString& channel, int number,
                       const RuvaVersion& version);
// firmwareLegacy for a legacy bundle, else channelVersion of its decoded channel.
QString bundleStatusLabel(const ProtocolTexts& l10n, const BundleStatus& status);

}  // namespace orbel
