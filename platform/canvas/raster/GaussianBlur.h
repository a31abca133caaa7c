#pragma once

// Gaussian blur of an 8-bit coverage mask, in place. Small sigmas use a
// sampled Gaussian kernel (exact to rounding); larger ones three box passes
// whose widths give the same variance, which costs the same for any sigma.
// Pixels outside the mask count as 0, so callers leave a margin of three
// sigma round the ink.

#include <cstddef>
#include <cstdint>

namespace canvas_raster {

// Sigmas up to this use the sampled kernel.
constexpr float kLargestExactSigma = 2.0f;

void blurMask(uint8_t* mask, int width, int height, size_t rowBytes, float sigmaX, float sigmaY);

// How far the blur reaches beyond the ink, in pixels.
int blurMargin(float sigma);

} // namespace canvas_raster
