#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "design/model/design_element.h"

namespace orbel {

// One element of a design file and back. Every kind keeps all its data: a text its baked
// outlines (the file opens without the font), a picture the image's own bytes, a drawing its
// path segments. Reading is tolerant field by field.
class DesignElementJson {
 public:
  static nlohmann::ordered_json toJson(const DesignElement& element);
  // The element, or nothing when the entry cannot be one (not an object, unknown kind, a shape of
  // unknown type, a picture that does not decode). A missing or ill-typed field takes its default;
  // an entry of a list that is not a valid point, outline or segment is skipped.
  static ElementPtr fromJson(const nlohmann::ordered_json& value);
};

}  // namespace orbel
