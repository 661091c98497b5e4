// Streaks and projectiles. A streak is a fading ribbon drawn behind the two
// streak key points of a moving model (weapon swings, the paths of
// missiles); a projectile is a model flown on a parabolic arc from a start
// to an end point in a given time, lifted where the terrain in between would
// be in the way and turned along its flight every frame. Both live in lists
// of the agent view, are advanced and collected by AvCollectRender and end
// by themselves; AvShutdown empties both. Frame thread only.
//
// A streak is reference counted: the list holds one reference and an
// "HStreak" handle another, so a handle may keep a streak that has left the
// list. Requests that cannot be shown (no model, no streak points, a bad
// duration, an unready model file, a target nearer than 12 or farther than
// 5000 units, an arc that cannot be solved) are refused with null; an
// unknown streak class or a streak of 60 seconds or more is logged too.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"

using HStreak = HHandle;

constexpr u32 AV_STREAK_KEY = 0x5D820664;      // the two streak key points
constexpr u32 AV_STREAK_NO_HANDLE = 0x1;        // AvStreakCreate flag
constexpr u32 AV_STREAK_VERTEX_FVF = 265;       // position, colour, one texture set
constexpr u32 AV_STREAK_SOLID_COLOUR = 0xFFC04040;
constexpr u32 AV_PROJECTILE_BACKWARDS = 0x1;    // AvProjectileCreate flag
constexpr u32 AV_PROJECTILE_SEQUENCE = 0xF60D3909;
constexpr float AV_PROJECTILE_GRAVITY = 720.0f;
constexpr float AV_PROJECTILE_MAX_ACCELERATION = 7200.0f;
constexpr float AV_PROJECTILE_MAX_VZ = 5000.0f;

struct AvStreakVertex {
  Coord3f position;
  u32 colour;  // alpha in the high byte
  float u, v;
};

HStreak AvStreakCreate(u32 streakClass, HModel model, float duration, u32 flags);
// Advances every streak and appends the live ones' models (borrowed: valid
// until the next update); true when it added any.
bool IAvStreakUpdateAll(float seconds, TArray<HHandle>* drawList);
void IAvStreakShutdown();

struct AvProjectile;
AvProjectile* AvProjectileCreate(const char16_t* modelFile, const Coord3f& start, const Coord3f& end,
                                 float flightTime, u32 flags);
void AvProjectileSetStreak(AvProjectile* projectile, u32 streakClass);
void IAvProjectileUpdateAll(float seconds, TArray<HHandle>* drawList);
void IAvProjectileShutdown();

// The arc through a terrain profile: points of x = horizontal distance from
// the start and y = height relative to the start (z grows downward, so a
// hill is negative), the last one the end, whose height becomes at most
// endHeight. False when it cannot be flown.
struct AvArc {
  float w;   // horizontal speed
  float a;   // vertical acceleration
  float vz;  // initial vertical velocity
};
bool AvProjectileSolveArc(std::vector<Coord3f>* profile, float endHeight, float flightTime,
                          AvArc* out);

// For tests and the game view's debugging.
struct AvStreakInfo {
  u32 created;      // segments created so far
  u32 slots;        // segment slots in the vertex set
  u32 liveSegments; // slots not on the recycling list
  float age;
  float createRate;
  float fadeRate;
  HHandle model;    // the drawn model (borrowed)
};
bool AvStreakGetInfo(HStreak streak, AvStreakInfo* out);
// The vertices of a streak's segment slots, 6 a slot.
const std::vector<AvStreakVertex>* AvStreakGetVertices(HStreak streak);
u32 AvStreakCount();

struct AvProjectileInfo {
  Coord3f start, end;
  float flightTime;
  float elapsed;
  AvArc arc;
  float vx, vy;
  u32 streakClass;
  HModel model;
};
bool AvProjectileGetInfo(const AvProjectile* projectile, AvProjectileInfo* out);
u32 AvProjectileCount();
// The position and axes a projectile is placed with at time t.
void AvProjectilePlacement(const AvProjectile* projectile, float t, Coord3f* position,
                           Coord3f* forwardAxis, Coord3f* upAxis);
