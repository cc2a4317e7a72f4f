/*
 * Produces on-screen channel and bundle texts through the caller's text catalogue, so channel
 * names follow the catalogue's language.
 */
#include "connection/protocol/ruva/ruva_labels.h"

namespace orbel {

QString channelLabel(const ProtocolTexts& l10n, const QString& channel) {
  if (channel == QLatin1String("release")) return l10n.channelRelease();
  if (channel == QLatin1String("preview")) return l10n.channelPreview();
  if (channel == QLatin1String("debug")) return l10n.channelDebug();
  return channel;
}

QString channelVersion(const ProtocolTexts& l10n, const QString& channel, int number,
                       const RuvaVersion& version) {
  // A plain release build needs no label: release 0 shows only the version, e.g. "v1.2.3".
  if (channel == QLatin1String("release") && number == 0) return version.toString();
  return l10n.channelVersionWithLabel(version.toString(), channelLabel(l10n, channel), number);
}

QString bundleStatusLabel(const ProtocolTexts& l10n, const BundleStatus& status) {
  const BundleChannel decoded = status.channel();
  // A legacy bundle gets its fixed text, and its channel, number and version are ignored.
  if (decoded.legacy) return l10n.firmwareLegacy();
  return channelVersion(l10n, decoded.channel, decoded.number, status.version);
}

}  // namespace orbel
