#include "game/ui/game/gmcam.h"

#include <cmath>

void GmCamRotateVector(float out[3], const float vector[3], const float axis[3], float angle) {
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
