#pragma once

#include "sim/sim_config.h"

#include <QByteArray>
#include <QList>
#include <map>

namespace orbel::sim {

// The controller's numbered "$" settings: the "$$" listing and "$N=value" writes.
class GrblSettings {
 public:
  explicit GrblSettings(const SimConfig& config);

  // The "$$" listing, one "$N=value" line per setting in number order.
  QList<QByteArray> listing() const;

  // Stores "$N=value" as GRBL 1.1 would; gives 0 or the GRBL error code.
  int write(int number, const QByteArray& valueText);

  bool has(int number) const { return values_.count(number) > 0; }
  double value(int number) const;
  bool flag(int number) const { return value(number) != 0; }

  double travelX() const { return value(130); }
  double travelY() const { return value(131); }
  double maxRateX() const { return value(110); }
  double maxRateY() const { return value(111); }
  double maxRateZ() const { return value(112); }
  double arcTolerance() const { return value(12); }
  double homingSeek() const { return value(25); }
  double maxSpindle() const { return value(30); }
  double minSpindle() const { return value(31); }
  bool laserMode() const { return flag(32); }
  bool softLimits() const { return flag(20); }
  bool homingEnabled() const { return flag(22); }
  int statusMask() const { return static_cast<int>(value(10)); }

 private:
  static bool isInteger(int number);
  static QByteArray format(int number, double value);

  std::map<int, double> values_;
};

}  // namespace orbel::sim
