#pragma once

namespace orbel {

// The drawn primitives, also the drawing tools the canvas can arm.
enum class ShapeType { circle, rect, roundedRect, line };

}  // namespace orbel
