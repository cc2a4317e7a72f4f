#pragma once

#include <QString>
#include <optional>

namespace orbel {

// The drawing units a DXF header names with $INSUNITS.
class DxfUnits {
 public:
  // Millimetres per drawing unit; nothing for unitless (0), millimetres and unknown codes, which
  // are all read as millimetres.
  static std::optional<double> millimetresPer(int code);
  // The unit's usual symbol ("in", "ft", "cm" …); "" for codes without a conversion.
  static QString symbol(int code);
};

}  // namespace orbel
