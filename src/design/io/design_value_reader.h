#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "design/geometry/point.h"
#include "design/io/design_file_error.h"

namespace orbel {

// Reads the values of one object of a design file, refusing the ones of the wrong type. A
// missing key gives the caller's default (so older files keep opening); a value that is there
// but of another type, null or not a finite number throws DesignFileError naming the key and
// the group or element, because a default in its place could burn what the user did not ask for.
class DesignValueReader {
 public:
  using Json = nlohmann::ordered_json;

  // prefix: the keys leading to this object ("settings.m7."), for messages.
  DesignValueReader(const Json& object, DesignFilePlace place, std::string prefix = {});

  bool has(const char* key) const;
  // Any finite number.
  double number(const char* key, double fallback) const;
  // Any finite number, truncated toward zero and saturated at the ends of int.
  int integer(const char* key, int fallback) const;
  bool boolean(const char* key, bool fallback) const;
  QString string(const char* key, const QString& fallback) const;
  // [x, y] of two finite numbers.
  Point point(const char* key, Point fallback) const;
  // The nested object as a reader (an empty one when the key is missing).
  DesignValueReader object(const char* key) const;
  // The list, or an empty one when the key is missing.
  const Json& list(const char* key) const;

  // The value itself (null when missing), for values read by other rules.
  const Json& value(const char* key) const;
  // Refuses a value: `key` as given is not of the type expected.
  [[noreturn]] void refuse(const std::string& key, DesignValueType expected) const;

  DesignFilePlace place() const { return place_; }
  // A reader of a list entry (or any other value) at `key`, which must be an object.
  static DesignValueReader entry(const Json& value, DesignFilePlace place, const std::string& key);
  // A point value as a whole ([x, y]); `key` names it in the message.
  static Point toPoint(const Json& value, DesignFilePlace place, const std::string& key);

 private:
  const Json* object_;
  DesignFilePlace place_;
  std::string prefix_;
};

}  // namespace orbel
