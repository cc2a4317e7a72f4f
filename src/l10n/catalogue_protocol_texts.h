#pragma once

#include "connection/protocol/protocol_texts.h"

namespace orbel {

class AppLocalizations;

// The protocol's screen texts (channel names, settings-table names and descriptions) from a
// message catalogue.
class CatalogueProtocolTexts : public ProtocolTexts {
 public:
  explicit CatalogueProtocolTexts(const AppLocalizations& l10n) : l10n_(l10n) {}

  // One per catalogue, living as long as the catalogues do (the whole process).
  static const CatalogueProtocolTexts& of(const AppLocalizations& l10n);

  QString channelRelease() const override;
  QString channelPreview() const override;
  QString channelDebug() const override;
  QString channelVersionWithLabel(const QString& version, const QString& label, int number) const override;
  QString firmwareLegacy() const override;
  QString grblCfgName(int number) const override;
  QString grblCfgDesc(int number) const override;
  QString grblCfgGroupSystem() const override;
  QString grblCfgGroupLimits() const override;
  QString grblCfgGroupLaser() const override;
  QString grblCfgGroupRuva() const override;
  QString grblCfgGroupSteps() const override;
  QString grblCfgGroupSpeed() const override;
  QString grblCfgGroupAccel() const override;
  QString grblCfgGroupTravel() const override;
  QString grblCfgGroupOther() const override;

 private:
  QString numbered(int number, const char* suffix) const;

  const AppLocalizations& l10n_;
};

}  // namespace orbel
