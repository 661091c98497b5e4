// Point helpers of the agent view that the graphics core shares.
#pragma once

#include "engine/gr/grmatrix.h"

// x^2 + y^2 + z^2 in single precision, summed in that order.
inline float AvPointLengthSq(const Coord3f& p) {
  return p.x * p.x + p.y * p.y + p.z * p.z;
}
