#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "design/model/design_element.h"
#include "design/model/left_out_element.h"

namespace orbel {

// One element of a design file and back. Every kind keeps all its data: a text its baked
// outlines (the file opens without the font), a picture the image's own bytes, a drawing its
// path segments. A missing field takes its default; a field of the wrong type is refused.
class DesignElementJson {
 public:
  // The element, or why it is left out (unknown kind or shape, a picture that does not decode).
  struct Read {
    ElementPtr element;
    std::optional<LeftOutElement> leftOut;
  };

  static nlohmann::ordered_json toJson(const DesignElement& element);
  // number: the entry's place in the file's list, from 1, for messages. Throws DesignFileError
  // (wrongType) for an entry or field of the wrong type, naming the key and the element.
  static Read fromJson(const nlohmann::ordered_json& value, int number);
};

}  // namespace orbel
