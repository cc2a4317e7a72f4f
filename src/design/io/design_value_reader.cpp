/*
 * Reads typed values out of one JSON object of a design file. Each getter first checks presence,
 * giving the fallback when the key is missing, then checks the type. refuse throws a wrong-type
 * error whose key is the reader's prefix followed by the key. Readers made by object() and entry()
 * keep the place and extend the prefix with "key.", so a failure deep inside names its full path,
 * such as "settings.m7.enabled".
 */
#include "design/io/design_value_reader.h"

#include <cmath>
#include <limits>

#include "core/settings/json_read.h"

namespace orbel {

namespace {

// Shared object that a reader points at when it is given a non-object, so has() is false for every
// key and each getter returns its fallback.
const nlohmann::ordered_json& emptyObject() {
  static const nlohmann::ordered_json kEmpty = nlohmann::ordered_json::object();
  return kEmpty;
}

// Rejects null, strings and other non-numbers, and also NaN and the infinities.
bool finiteNumber(const nlohmann::ordered_json& v) {
  return v.is_number() && std::isfinite(v.get<double>());
}

}  // namespace

// Keeps a pointer, not a copy, so the JSON passed in must outlive the reader.
DesignValueReader::DesignValueReader(const Json& object, DesignFilePlace place, std::string prefix)
    : object_(object.is_object() ? &object : &emptyObject()), place_(place), prefix_(std::move(prefix)) {}

bool DesignValueReader::has(const char* key) const {
  return object_->contains(key);
}

const DesignValueReader::Json& DesignValueReader::value(const char* key) const {
  return JsonRead::field(*object_, key);
}

void DesignValueReader::refuse(const std::string& key, DesignValueType expected) const {
  throw DesignFileError(QString::fromStdString(prefix_ + key), place_, expected);
}

double DesignValueReader::number(const char* key, double fallback) const {
  if (!has(key)) return fallback;
  const Json& v = value(key);
  if (!finiteNumber(v)) refuse(key, DesignValueType::number);
  return v.get<double>();
}

// Only the finite check happens here; JsonRead::i does the conversion to int.
int DesignValueReader::integer(const char* key, int fallback) const {
  if (!has(key)) return fallback;
  const Json& v = value(key);
  if (!finiteNumber(v)) refuse(key, DesignValueType::integer);
  return JsonRead::i(v, fallback);
}

bool DesignValueReader::boolean(const char* key, bool fallback) const {
  if (!has(key)) return fallback;
  const Json& v = value(key);
  if (!v.is_boolean()) refuse(key, DesignValueType::boolean);
  return v.get<bool>();
}

QString DesignValueReader::string(const char* key, const QString& fallback) const {
  if (!has(key)) return fallback;
  const Json& v = value(key);
  if (!v.is_string()) refuse(key, DesignValueType::string);
  // get_ref gives the stored std::string without a copy, and QString::fromStdString decodes it as
  // UTF-8.
  return QString::fromStdString(v.get_ref<const std::string&>());
}

// Needs exactly two elements, both finite. A list of three, or ["1", 2], throws with the point
// type. The key is used as given, with no prefix added here, so point() passes prefix_ + key.
Point DesignValueReader::toPoint(const Json& value, DesignFilePlace place, const std::string& key) {
  if (!value.is_array() || value.size() != 2 || !finiteNumber(value[0]) || !finiteNumber(value[1]))
    throw DesignFileError(QString::fromStdString(key), place, DesignValueType::point);
  return {value[0].get<double>(), value[1].get<double>()};
}

Point DesignValueReader::point(const char* key, Point fallback) const {
  if (!has(key)) return fallback;
  return toPoint(value(key), place_, prefix_ + key);
}

// A missing key is allowed: value(key) is then not an object, the constructor falls back to the
// empty object, and every nested read returns its default.
DesignValueReader DesignValueReader::object(const char* key) const {
  if (has(key) && !value(key).is_object()) refuse(key, DesignValueType::object);
  return DesignValueReader(value(key), place_, prefix_ + key + ".");
}

// A static empty list returned by reference lets callers loop over a missing key the same way as
// over a present one.
const DesignValueReader::Json& DesignValueReader::list(const char* key) const {
  static const Json kEmpty = Json::array();
  if (!has(key)) return kEmpty;
  const Json& v = value(key);
  if (!v.is_array()) refuse(key, DesignValueType::list);
  return v;
}

// The given key becomes the new reader's whole prefix, with "." appended.
DesignValueReader DesignValueReader::entry(const Json& value, DesignFilePlace place, const std::string& key) {
  if (!value.is_object()) throw DesignFileError(QString::fromStdString(key), place, DesignValueType::object);
  return DesignValueReader(value, place, key + ".");
}

}  // namespace orbel
