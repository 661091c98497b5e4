#include "engine/sound/mapseam.h"

namespace {
MapSightProc s_sight = nullptr;
}

bool MapIsCreated() {
  return s_sight != nullptr;
}

s32 MapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction, u32) {
  if (!s_sight) {
    *fraction = 1.0f;
    return 0;
  }
  return s_sight(from, to, flags, fraction);
}

void MapSetSightForTest(MapSightProc proc) {
  s_sight = proc;
}
