#include "base/rtl/mathrotate.h"

#include <cmath>

void MathVec3RotateAboutAxis(float out[3], const float vector[3], const float axis[3], float angle) {
  // v cos a + (k x v) sin a + k (k . v)(1 - cos a)
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float v[3] = {vector[0], vector[1], vector[2]};
  const float* k = axis;
  const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                          k[0] * v[1] - k[1] * v[0]};
  const float dot = (k[0] * v[0] + k[1] * v[1] + k[2] * v[2]) * (1.0f - c);
  for (u32 i = 0; i < 3; ++i)
    out[i] = v[i] * c + cross[i] * s + k[i] * dot;
}

void MathVec3SmoothPath(float out[3], const float older[3], const float previous[3],
                          const float newest[3], float f) {
  const float c = 0.75f * f * f - 0.25f * f * f * f;
  const float a = c - 0.5f * f, b = 1.0f - 2.0f * c, n = c + 0.5f * f;
  float result[3];
  for (u32 i = 0; i < 3; ++i)
    result[i] = a * older[i] + b * previous[i] + n * newest[i];
  for (u32 i = 0; i < 3; ++i)
    out[i] = result[i];
}
