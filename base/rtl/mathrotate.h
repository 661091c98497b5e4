// Turns and smooth paths of three-dimensional vectors.
// MathVec3RotateAboutAxis turns a vector about a unit axis through the
// origin by an angle in radians, counter-clockwise when the axis points at
// the viewer (right-hand rule). The axis must be of
// length 1; nothing is checked. Pure arithmetic, callable from any thread.
#pragma once

#include "base/rtl/types.h"

// out may be the same array as vector.
void MathVec3RotateAboutAxis(float out[3], const float vector[3], const float axis[3], float angle);

// A point of the smooth path through three consecutive points: the middle
// one at fraction 0, the last at 1, with c = 0.75 f^2 - 0.25 f^3 the point
// (c - 0.5 f) older + (1 - 2c) previous + (c + 0.5 f) newest. out may be
// any of the inputs.
void MathVec3SmoothPath(float out[3], const float older[3], const float previous[3],
                          const float newest[3], float fraction);
