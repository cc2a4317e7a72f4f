#pragma once

namespace orbel {

// Order and direction of the scan lines of fill and raster output.
enum class ScanDirection { topDown, bottomUp, leftRight, rightLeft };

}  // namespace orbel
