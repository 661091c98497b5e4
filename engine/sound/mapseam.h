// What the sound system asks of the map: whether a map is loaded and
// whether the line between two points is blocked. Until the map exists this
// is its stand-in: no map is loaded and every line of sight is clear; a
// test scripts the answers with MapSetSightForTest. The map replaces this
// file with its own functions of the same names.
#pragma once

#include "base/rtl/types.h"

struct SndVec3;

bool MapIsCreated();
// Non-zero when the segment from -> to hits an obstacle (sight solids; with
// flag 0x10 also the terrain); *fraction is where, 0..1 of its length.
s32 MapIsLineOfSight(const float from[3], const float to[3], u32 flags, float* fraction,
                     u32 reserved);

// Test seam: a loaded map whose sight test is `proc` (null: no map).
using MapSightProc = s32 (*)(const float from[3], const float to[3], u32 flags, float* fraction);
void MapSetSightForTest(MapSightProc proc);
