#pragma once

#include <QString>

namespace orbel {

// The screen texts the protocol's label functions need from the message catalogue. This default
// gives the English texts; the catalogue supplies a subclass that answers in the user's language.
class ProtocolTexts {
 public:
  virtual ~ProtocolTexts() = default;

  // The English texts, for callers that have no catalogue at hand.
  static const ProtocolTexts& english();

  virtual QString channelRelease() const { return QStringLiteral("release"); }
  virtual QString channelPreview() const { return QStringLiteral("preview"); }
  virtual QString channelDebug() const { return QStringLiteral("debug"); }
  // version, a space, label, a space, number
  virtual QString channelVersionWithLabel(const QString& version, const QString& label, int number) const;
  virtual QString firmwareLegacy() const { return QStringLiteral("Outdated firmware"); }

  // grblCfg40Name .. grblCfg46Name; an empty text for any other number.
  virtual QString grblCfgName(int number) const;
  // grblCfg0Desc .. grblCfg133Desc, one per row of the settings table; empty for other numbers.
  virtual QString grblCfgDesc(int number) const;

  virtual QString grblCfgGroupSystem() const { return QStringLiteral("System"); }
  virtual QString grblCfgGroupLimits() const { return QStringLiteral("Limits"); }
  virtual QString grblCfgGroupLaser() const { return QStringLiteral("Laser"); }
  virtual QString grblCfgGroupRuva() const { return QStringLiteral("RUVA"); }
  virtual QString grblCfgGroupSteps() const { return QStringLiteral("Steppers"); }
  virtual QString grblCfgGroupSpeed() const { return QStringLiteral("Speed"); }
  virtual QString grblCfgGroupAccel() const { return QStringLiteral("Acceleration"); }
  virtual QString grblCfgGroupTravel() const { return QStringLiteral("Travel"); }
  virtual QString grblCfgGroupOther() const { return QStringLiteral("Other"); }
};

}  // namespace orbel
