// Bicubic scaling of ARGB 8888 images with a caller-chosen sharpness. The
// image is treated as tiling: samples wrap around the edges.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// The four kernel weights for samples -1, 0, +1, +2 at fraction t.
void ImgScaleKernel(float weights[4], float t, float sharpness);

// Fills dest (destDims, packed rows) from source (sourceDims); every
// dimension is at least 1.
void ImgScaleBicubic(u32* dest, const Coord2u& destDims, const u32* source,
                     const Coord2u& sourceDims, float sharpness);
