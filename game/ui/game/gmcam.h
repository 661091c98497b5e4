// The game view's camera helpers. GmCamRotateVector turns a vector about a
// unit axis through the origin by an angle in radians, counter-clockwise
// when the axis points at the viewer (right-hand rule). The axis must be of
// length 1; nothing is checked. Pure arithmetic, callable from any thread.
#pragma once

#include "base/rtl/types.h"

// out may be the same array as vector.
void GmCamRotateVector(float out[3], const float vector[3], const float axis[3], float angle);
