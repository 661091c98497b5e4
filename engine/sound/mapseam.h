// What the sound system asks of the map: whether a map is loaded and
// whether the line between two points is blocked. The map registers its
// answers with SndSetMapQueries when it is created (the sound system does
// not link the map); until then no map is loaded and every line of sight is
// clear. Tests script the answers with SndSetMapSightForTest.
#pragma once

#include "base/rtl/types.h"

using SndMapCreatedProc = bool (*)();
// Non-zero when the segment from -> to hits an obstacle (sight solids; with
// flag 0x10 also the terrain); *fraction is where, 0..1 of its length.
using SndMapSightProc = s32 (*)(const float from[3], const float to[3], u32 flags,
                                float* fraction, u32 reserved);
void SndSetMapQueries(SndMapCreatedProc created, SndMapSightProc sight);

bool SndMapIsCreated();
s32 SndMapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction,
                        u32 reserved);

// Test seam: a loaded map whose sight test is `proc` (null: no map).
using MapSightProc = s32 (*)(const float from[3], const float to[3], u32 flags, float* fraction);
void SndSetMapSightForTest(MapSightProc proc);
