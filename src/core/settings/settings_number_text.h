#pragma once

#include <QString>
#include <optional>

namespace orbel {

// How the settings rows write and read the numbers a user sees and types.

// A whole number without decimals ("400"), anything else with two ("12.50"). Negative zero and
// values that round to a whole number at two decimals are written whole.
QString formatFieldNumber(double value);

// Three decimals with trailing zeros, and then a trailing point, removed: 0.050 gives "0.05",
// 0.5 gives "0.5", 1.000 gives "1".
QString formatShortNumber(double value);

// The trimmed text as a number: decimal notation with a point or a comma, an optional sign and
// exponent, or "inf"/"infinity"/"nan" in any case (which give those values: each row has its
// rule for them). Empty text or anything else gives none, which the rows read as "keep".
std::optional<double> parseTypedNumber(const QString& text);

}  // namespace orbel
