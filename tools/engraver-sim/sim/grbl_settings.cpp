/*
 * Keeps the numbered settings in a map from number to value, seeded with fixed defaults and then
 * overridden from the simulator configuration. listing walks the map in number order and renders
 * each value through format, which prints integer settings whole and the rest with decimals. write
 * parses the text, checks sign, existence and per-setting ranges, stores the value and returns 0
 * or a GRBL error code, and the typed getters read back through value.
 */
#include "sim/grbl_settings.h"

#include "sim/grbl_codes.h"

#include <cmath>

namespace orbel::sim {

GrblSettings::GrblSettings(const SimConfig& config) {
  values_ = {
      {0, 10},     {1, 25},     {2, 0},      {3, 0},      {4, 0},      {5, 0},      {6, 0},      {10, 3},
      {11, 0.010}, {12, 0.002}, {13, 0},     {20, 0},     {21, 0},     {22, 0},     {23, 0},     {24, 25},
      {25, 500},   {26, 250},   {27, 1},     {30, 1000},  {31, 0},     {32, 1},     {40, 0},     {41, 0},
      {42, 0},     {43, 0},     {44, 0},     {45, 1000},  {46, 0},     {100, 80},   {101, 80},   {102, 80},
      {103, 80},   {110, 6000}, {111, 6000}, {112, 1000}, {113, 1000}, {120, 1000}, {121, 1000}, {122, 100},
      {123, 100},  {130, 400},  {131, 400},  {132, 50},   {133, 360},
  };
  values_[130] = config.travelX;
  values_[131] = config.travelY;
  // Soft limits imply homing, which keeps the rule in write that "$20" needs "$22" on.
  values_[22] = config.homingRequired || config.softLimits ? 1 : 0;
  values_[20] = config.softLimits ? 1 : 0;
}

double GrblSettings::value(int number) const {
  const auto it = values_.find(number);
  // An unknown number reads as 0, so its flag is false.
  return it == values_.end() ? 0 : it->second;
}

bool GrblSettings::isInteger(int number) {
  switch (number) {
    case 11:
    case 12:
    case 24:
    case 25:
    case 27:
    case 30:
    case 31:
      return false;
    default:
      // Settings from 100 up (steps, rates, accelerations, travel) take decimals; below 100 all
      // but the listed ones are whole numbers.
      return number < 100;
  }
}

QByteArray GrblSettings::format(int number, double value) {
  if (isInteger(number)) return QByteArray::number(static_cast<long long>(value));
  // Spindle speeds are shown without decimals, as GRBL does.
  if (number == 30 || number == 31) return QByteArray::number(value, 'f', 0);
  return QByteArray::number(value, 'f', 3);
}

QList<QByteArray> GrblSettings::listing() const {
  QList<QByteArray> lines;
  for (const auto& [number, value] : values_) {
    lines.append('$' + QByteArray::number(number) + '=' + format(number, value));
  }
  return lines;
}

int GrblSettings::write(int number, const QByteArray& valueText) {
  bool ok = false;
  const double value = valueText.toDouble(&ok);
  if (!ok || valueText.isEmpty() || !std::isfinite(value)) return grbl_error::badNumberFormat;
  if (value < 0) return grbl_error::negativeValue;
  if (!has(number)) return grbl_error::invalidStatement;
  // Integer settings drop their fraction before range checks: "$0=2.9" stores 2 and so fails the
  // minimum of 3.
  const double stored = isInteger(number) ? std::trunc(value) : value;
  switch (number) {
    case 0:
      if (stored < 3) return grbl_error::stepPulseMin;
      break;
    case 20:
      if (stored != 0 && !homingEnabled()) return grbl_error::softLimitError;
      break;
    case 41:
    case 42:
      if (stored > 255) return grbl_error::invalidStatement;
      break;
    case 43:
      if (stored > 3) return grbl_error::invalidStatement;
      break;
    case 45:
      if (stored < 20 || stored > 20000) return grbl_error::invalidStatement;
      break;
    default:
      // Other integer settings are limited to 255, except "$1" and "$26"; "$10=300" is rejected,
      // while "$110=6000" passes because setting 110 takes decimals.
      if (isInteger(number) && stored > 255 && number != 1 && number != 26) {
        return grbl_error::invalidStatement;
      }
      break;
  }
  values_[number] = stored;
  // Turning homing off also turns soft limits off: they rely on a homed machine.
  if (number == 22 && stored == 0) values_[20] = 0;
  return 0;
}

}  // namespace orbel::sim
