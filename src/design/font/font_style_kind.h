#pragma once

namespace orbel {

enum class FontBaseStyle { regular, light, bold };

// What a style name means for the six style slots of a family.
struct FontStyleKind {
  bool italic = false;
  FontBaseStyle base = FontBaseStyle::regular;

  bool operator==(const FontStyleKind&) const = default;
};

}  // namespace orbel
