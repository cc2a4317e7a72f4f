/*
 * Adapts an AppLocalizations catalogue to the ProtocolTexts interface. Most texts forward straight
 * to the catalogue accessor of the same name, while settings-table names and descriptions are
 * found by number. That lookup goes through a hash from key name to member-function pointer, built
 * once by expanding the message key list with only plain messages that start with grblCfg kept.
 * of() keeps one instance per catalogue address in a mutex-guarded map that never drops entries,
 * so repeated calls for one catalogue give the same object.
 */
#include "l10n/catalogue_protocol_texts.h"

#include <QHash>
#include <QMutex>
#include <map>
#include <memory>

#include "l10n/app_localizations.h"

namespace orbel {

namespace {

using Accessor = QString (AppLocalizations::*)() const;

// The settings-table keys ("grblCfg40Name", "grblCfg0Desc", ...) by name, from the one key list.
const QHash<QString, Accessor>& settingsTableKeys() {
  // Built on first use; C++ makes this function-local static initialisation happen once even with
  // concurrent callers.
  static const QHash<QString, Accessor> keys = [] {
    QHash<QString, Accessor> map;
// Each plain message whose key starts with grblCfg maps to its accessor. The template macros below
// expand to nothing, since their accessors take arguments and do not fit the no-argument Accessor
// type.
#define ORBEL_L10N_MESSAGE(key)                                 \
  if (QLatin1String(#key).startsWith(QLatin1String("grblCfg"))) \
    map.insert(QStringLiteral(#key), &AppLocalizations::key);
#define ORBEL_L10N_TEMPLATE1(key, a)
#define ORBEL_L10N_TEMPLATE2(key, a, b)
#define ORBEL_L10N_TEMPLATE3(key, a, b, c)
#include "l10n/message_keys.inc"
#undef ORBEL_L10N_MESSAGE
#undef ORBEL_L10N_TEMPLATE1
#undef ORBEL_L10N_TEMPLATE2
#undef ORBEL_L10N_TEMPLATE3
    return map;
  }();
  return keys;
}

}  // namespace

const CatalogueProtocolTexts& CatalogueProtocolTexts::of(const AppLocalizations& l10n) {
  static QMutex mutex;
  static std::map<const AppLocalizations*, std::unique_ptr<CatalogueProtocolTexts>> texts;
  QMutexLocker lock(&mutex);
  // operator[] adds an empty slot the first time a catalogue is seen; later calls find the same
  // slot, and the object behind the unique_ptr never moves, so returned references stay valid.
  auto& slot = texts[&l10n];
  if (!slot) slot = std::make_unique<CatalogueProtocolTexts>(l10n);
  return *slot;
}

QString CatalogueProtocolTexts::numbered(int number, const char* suffix) const {
  // Builds the key from the number and suffix, e.g. 40 and "Name" give grblCfg40Name.
  const auto it = settingsTableKeys().constFind(QStringLiteral("grblCfg") + QString::number(number) +
                                                QLatin1String(suffix));
  // A number with no such key gives an empty string; otherwise the accessor is called on the
  // catalogue through its member pointer.
  return it == settingsTableKeys().constEnd() ? QString() : (l10n_.*(it.value()))();
}

// These texts, and the group names below, are plain forwards to the catalogue.
QString CatalogueProtocolTexts::channelRelease() const {
  return l10n_.channelRelease();
}
QString CatalogueProtocolTexts::channelPreview() const {
  return l10n_.channelPreview();
}
QString CatalogueProtocolTexts::channelDebug() const {
  return l10n_.channelDebug();
}
QString CatalogueProtocolTexts::channelVersionWithLabel(const QString& version, const QString& label,
                                                        int number) const {
  return l10n_.channelVersionWithLabel(version, label, number);
}
QString CatalogueProtocolTexts::firmwareLegacy() const {
  return l10n_.firmwareLegacy();
}
QString CatalogueProtocolTexts::grblCfgName(int number) const {
  // Names are looked up only for 40 to 46; any other number gives an empty string without a
  // lookup. Descriptions below have no such range, so grblCfg0Desc is found if it exists.
  return number >= 40 && number <= 46 ? numbered(number, "Name") : QString();
}
QString CatalogueProtocolTexts::grblCfgDesc(int number) const {
  return numbered(number, "Desc");
}
QString CatalogueProtocolTexts::grblCfgGroupSystem() const {
  return l10n_.grblCfgGroupSystem();
}
QString CatalogueProtocolTexts::grblCfgGroupLimits() const {
  return l10n_.grblCfgGroupLimits();
}
QString CatalogueProtocolTexts::grblCfgGroupLaser() const {
  return l10n_.grblCfgGroupLaser();
}
QString CatalogueProtocolTexts::grblCfgGroupRuva() const {
  return l10n_.grblCfgGroupRuva();
}
QString CatalogueProtocolTexts::grblCfgGroupSteps() const {
  return l10n_.grblCfgGroupSteps();
}
QString CatalogueProtocolTexts::grblCfgGroupSpeed() const {
  return l10n_.grblCfgGroupSpeed();
}
QString CatalogueProtocolTexts::grblCfgGroupAccel() const {
  return l10n_.grblCfgGroupAccel();
}
QString CatalogueProtocolTexts::grblCfgGroupTravel() const {
  return l10n_.grblCfgGroupTravel();
}
QString CatalogueProtocolTexts::grblCfgGroupOther() const {
  return l10n_.grblCfgGroupOther();
}

}  // namespace orbel
