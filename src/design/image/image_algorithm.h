#pragma once

namespace orbel {

// How gray becomes laser power: proportional, a hard threshold, or error diffusion.
enum class ImageAlgorithm { grayscale, binarize, dither };

}  // namespace orbel
