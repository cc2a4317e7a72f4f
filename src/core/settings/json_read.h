#pragma once

#include <QString>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orbel {

// Tolerant readers for persisted and downloaded JSON: a value of the wrong type, a null or a
// missing value gives the caller's default, so each field falls back on its own. They work on
// nlohmann::json and nlohmann::ordered_json alike and never throw.
struct JsonRead {
  // Any finite number, truncated toward zero; saturated at the ends of int so that an absurd
  // value stays an extreme one instead of wrapping.
  template <typename Json>
  static int i(const Json& value, int fallback) {
    if (value.is_number_integer()) {
      if (value.is_number_unsigned()) {
        const auto u = value.template get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   ? std::numeric_limits<int>::max()
                   : static_cast<int>(u);
      }
      const auto v = value.template get<std::int64_t>();
      if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
      if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
      return static_cast<int>(v);
    }
    if (value.is_number_float()) {
      const double d = value.template get<double>();
      if (!std::isfinite(d)) return fallback;
      const double t = std::trunc(d);
      if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
      if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
      return static_cast<int>(t);
    }
    return fallback;
  }

  // Any finite number as a double.
  template <typename Json>
  static double d(const Json& value, double fallback) {
    if (!value.is_number()) return fallback;
    const double v = value.template get<double>();
    return std::isfinite(v) ? v : fallback;
  }

  // Only JSON true or false.
  template <typename Json>
  static bool b(const Json& value, bool fallback) {
    return value.is_boolean() ? value.template get<bool>() : fallback;
  }

  // Only a JSON string (UTF-8).
  template <typename Json>
  static QString s(const Json& value, const QString& fallback) {
    if (!value.is_string()) return fallback;
    return QString::fromStdString(value.template get_ref<const std::string&>());
  }

  // The value when it is an object, else an empty object. Returned by reference: no copy of a
  // large nested document is made.
  template <typename Json>
  static const Json& map(const Json& value) {
    static const Json kEmpty = Json::object();
    return value.is_object() ? value : kEmpty;
  }

  // The member of an object, or null when it is absent or the value is not an object.
  template <typename Json>
  static const Json& field(const Json& object, std::string_view key) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto it = object.find(std::string(key));
    return it == object.end() ? kNull : *it;
  }

  // The member whose name equals the string exactly (case-sensitive), else the default.
  // names: a range of {member, name} pairs.
  template <typename Json, typename Names, typename Enum>
  static Enum enumByName(const Json& value, const Names& names, Enum fallback) {
    if (!value.is_string()) return fallback;
    const std::string& text = value.template get_ref<const std::string&>();
    for (const auto& [member, name] : names)
      if (text == name) return member;
    return fallback;
  }
};

}  // namespace orbel
