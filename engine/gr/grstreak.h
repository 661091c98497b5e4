// Streaks: trails left behind moving things (weapon swings, projectiles).
// A streak (HGrStreak, 'grgm', a CGrGeometry of id type 2) has emitters,
// each following two edge points A and B that the owner moves every frame.
// At a fixed period (of time, or of the distance A travels) an emitter drops
// a pair of points into a ring sized from its lifetime and period; the pairs
// fade and drift until their life runs out, and the ribbon joins
// consecutive pairs, the newest pair (the head) at the edge points
// themselves. Updated on the graphics thread; the back end reads the output
// in the flush that follows. The rings of one streak hold at most
// GR_STREAK_MAX_POINTS pairs together, so its vertices stay within reach of
// 16-bit indices.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grfx.h"

using HGrStreak = HHandle;

// Emitter flags.
constexpr u32 GR_STREAK_FULL_ALPHA = 0x1;     // points do not fade
constexpr u32 GR_STREAK_FIXED_TEXTURE = 0x2;  // texture stays on the trail
constexpr u32 GR_STREAK_BY_DISTANCE = 0x4;    // periods and lives in units A travels

// Point pairs of one streak's rings together: two vertices each.
constexpr u32 GR_STREAK_MAX_POINTS = 0x10000 / 2;

HGrStreak GrStreakCreate(u32 transformIndex);
// -1 (with a log line) unless lifeTime and period are above 0 and the
// emitter's ring (life / period + 3 pairs) fits beside the streak's others
// within GR_STREAK_MAX_POINTS.
u32 GrStreakAddEmitter(HGrStreak streak, float lifeTime, float period, float textureScale,
                       u32 flags);
// Bytes 0 to 2 the colour, byte 3 the alpha.
void GrStreakSetEmitterColor(HGrStreak streak, u32 emitter, u32 color);
void GrStreakSetEmitterColor(HGrStreak streak, u32 emitter, const u8 color[4]);
void GrStreakUpdateEmitter(HGrStreak streak, u32 emitter, float dt, const Coord3f& a,
                           const Coord3f& velocityA, const Coord3f& b, const Coord3f& velocityB);
// The bound becomes the union of the emitters' boxes.
void GrStreakUpdateBounds(HGrStreak streak);

// The names the model layer uses.
void GrStreakSetEmitter(HGrStreak streak, u32 emitter, float dt, const Coord3f& a,
                        const Coord3f& velocityA, const Coord3f& b, const Coord3f& velocityB);
void GrStreakClear(HGrStreak streak);

// For tests and tools.
struct GrStreakEmitterInfo {
  u32 capacity, pointCount;
};
GrStreakEmitterInfo GrStreakGetEmitterInfo(HGrStreak streak, u32 emitter);
CGrGeometry* IGrStreakGetGeometry(HGrStreak streak);
