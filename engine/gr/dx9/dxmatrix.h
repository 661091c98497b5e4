// 4 x 4 matrices of the draw code: row-major, points as row vectors
// (p' = p M), so a product A B applies A first.
#pragma once

#include "base/rtl/types.h"

void IDxMatrixIdentity4x4(float* m);
// out = a b; `out` may not alias either input.
void IDxMatrixMultiply4x4(float* out, const float* a, const float* b);
void IDxMatrixTranspose4x4(float* m);
// The inverse by cofactors; a matrix whose determinant is at most 1e-8 in
// magnitude has none and gives all zeros (mirrors, with negative
// determinants, invert like any other matrix).
void IDxMatrixInvert4x4(float* out, const float* m);
// Folds a user clip plane (a, b, c, d in world space) into the projection
// as its near plane, so that clipping needs no device clip planes.
void IDxMatrixObliqueNearPlane(const float* view, float* projection, const float* plane);
