/*
 * Looks up a $INSUNITS code in a fixed table to get millimetres per unit and the unit's symbol;
 * codes that are not listed yield nothing, and callers read them as millimetres.
 */
#include "design/dxf/dxf_units.h"

#include <array>

namespace orbel {

namespace {

struct Unit {
  int code;
  double mm;
  const char* symbol;
};

// Millimetres (4) and unitless (0) need no conversion and are not listed.
constexpr std::array<Unit, 20> kUnits = {{
    {1, 25.4, "in"},
    {2, 304.8, "ft"},
    {3, 1'609'344.0, "mi"},
    {5, 10.0, "cm"},
    {6, 1000.0, "m"},
    {7, 1'000'000.0, "km"},
    {8, 25.4e-6, "µin"},
    {9, 0.0254, "mil"},
    {10, 914.4, "yd"},
    {11, 1e-7, "Å"},
    {12, 1e-6, "nm"},
    {13, 1e-3, "µm"},
    {14, 100.0, "dm"},
    {15, 1e4, "dam"},
    {16, 1e5, "hm"},
    {17, 1e12, "Gm"},
    {18, 1.495978707e14, "au"},
    {19, 9.4607304725808e18, "ly"},
    {20, 3.0856775814913673e19, "pc"},
    {21, 1200.0 / 3937.0 * 1000.0, "ft (US)"},
}};

// Linear search over the table; null for 0, 4 and any unlisted code.
const Unit* find(int code) {
  for (const Unit& u : kUnits)
    if (u.code == code) return &u;
  return nullptr;
}

}  // namespace

std::optional<double> DxfUnits::millimetresPer(int code) {
  if (const Unit* u = find(code)) return u->mm;
  return std::nullopt;
}

// An empty QString when the code is not in the table.
QString DxfUnits::symbol(int code) {
  if (const Unit* u = find(code)) return QString::fromUtf8(u->symbol);
  return {};
}

}  // namespace orbel
