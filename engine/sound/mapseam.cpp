#include "engine/sound/mapseam.h"

namespace {
SndMapCreatedProc s_created = nullptr;
SndMapSightProc s_sight = nullptr;
MapSightProc s_testSight = nullptr;

bool TestCreated() {
  return s_testSight != nullptr;
}
s32 TestSight(const float from[3], const float to[3], u32 flags, float* fraction, u32) {
  return s_testSight(from, to, flags, fraction);
}
}  // namespace

void SndSetMapQueries(SndMapCreatedProc created, SndMapSightProc sight) {
  s_created = created;
  s_sight = sight;
}

bool SndMapIsCreated() {
  return s_created && s_created();
}

s32 SndMapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction,
                        u32 reserved) {
  if (!s_sight) {
    *fraction = 1.0f;
    return 0;
  }
  return s_sight(from, to, flags, fraction, reserved);
}

void SndSetMapSightForTest(MapSightProc proc) {
  s_testSight = proc;
  if (proc)
    SndSetMapQueries(&TestCreated, &TestSight);
  else
    SndSetMapQueries(nullptr, nullptr);
}
