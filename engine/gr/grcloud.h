// Particle clouds. A cloud (HGrCloud, 'grgm', a CGrGeometry of id type 2)
// holds emitters of five shapes that release particles at fixed periods.
// Particles move under a force (divided by their mass), a constant
// acceleration and drag, collide with planes, take colour and size from
// ramps over their age, and are written as camera-facing triangles or quads
// (optionally flat, optionally with a texture-sheet animation) when the back
// end draws the cloud. The owner places emitters from the world transform
// slot and calls GrCloudUpdate once per frame on the graphics thread; every
// random draw comes from the classic C generator (base/rtl/crand.h), so a
// cloud replays identically for one seed.
//
// Arguments that come from model data (periods, masses, lifetimes,
// animation sizes) are checked: a bad one is logged and the call answers
// null or -1. Indices and pointers from the program itself are asserted.
// A cloud holds at most GR_CLOUD_MAX_PARTICLES particles, so its vertices
// stay within reach of 16-bit indices: a full cloud, or an emitter due more
// particles in one update than a cloud holds, lets the surplus go unborn.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grfx.h"

using HGrCloud = HHandle;
using HGrModel = HHandle;

// Creation flags.
constexpr u32 GR_CLOUD_QUAD_GEOMETRY = 0x1;
constexpr u32 GR_CLOUD_PLANAR_QUADS = 0x2;  // implies quads

// Emitter shapes.
constexpr u32 GR_CLOUD_EMITTER_DISC = 0;
constexpr u32 GR_CLOUD_EMITTER_LINE = 1;
constexpr u32 GR_CLOUD_EMITTER_MODEL = 2;
constexpr u32 GR_CLOUD_EMITTER_RECT = 3;
constexpr u32 GR_CLOUD_EMITTER_BALL = 4;

// Obstacle responses.
constexpr u32 GR_CLOUD_OBSTACLE_BOUNCE = 0;
constexpr u32 GR_CLOUD_OBSTACLE_SLIDE = 1;
constexpr u32 GR_CLOUD_OBSTACLE_STOP = 2;
constexpr u32 GR_CLOUD_OBSTACLE_KILL = 3;

// Particles of one cloud: four vertices each (quads) fill 16-bit indices.
constexpr u32 GR_CLOUD_MAX_PARTICLES = 0x10000 / 4;
// Frames of a texture-sheet animation (a sheet of 64 x 64 cells).
constexpr u32 GR_CLOUD_MAX_FRAMES = 4096;

// Output flags that ask for particles sorted back to front.
constexpr u32 GR_CLOUD_OUTPUT_SORT = 0x20000 | 0x40000 | 0x80000;

HGrCloud GrCloudCreate(u32 transformIndex, float size, const Coord3f& force,
                       const Coord3f& acceleration, float drag, const GrRange& lifetime,
                       float rebirthProbability, HGrCloud rebirthCloud, u32 flags);
u32 GrCloudAddEmitter(HGrCloud cloud, u32 kind, float period, const GrRange& spread,
                      const Coord3f& baseVelocity, const GrRange& inherit, const GrRange& burst,
                      const GrRange& jitter, const GrRange& mass);
// The emitter's matrix becomes the top of the world slot.
void GrCloudSetEmitterTransform(HGrCloud cloud, u32 emitter);
void GrCloudSetEmitterModel(HGrCloud cloud, u32 emitter, HGrModel model, u32 submodelCount,
                            const u32* submodels);
void GrCloudSetColorRamp(HGrCloud cloud, u32 keyCount, const float* keyTimes,
                         const u32* keyColors);
void GrCloudSetScaleRamp(HGrCloud cloud, u32 keyCount, const float* keyTimes,
                         const float* keyScales);
// Refused (logged) without cells, without frames or with more than
// GR_CLOUD_MAX_FRAMES, or at a rate below 0.
void GrCloudSetTextureAnimation(HGrCloud cloud, u32 columns, u32 rows, u32 firstCell,
                                u32 frameCount, float framesPerSecond);
// planes: count x {nx, ny, nz, d}.
void GrCloudSetObstacles(HGrCloud cloud, u32 count, const float (*planes)[4], const u32* types,
                         const float* dampings);
// Steps the simulation by dt seconds and emits from the enabled emitters
// (one flag per emitter); `context` is passed along, not read. Answers
// whether particles remain.
bool GrCloudUpdate(HGrCloud cloud, float dt, const void* context, u32 emitterCount,
                   const u32* enabled);
// Releases every emitter; answers the longest remaining particle life.
float GrCloudRemoveEmitters(HGrCloud cloud);

// The names the model layer uses for the same operations.
bool GrCloudSetEmitterParams(HGrCloud cloud, float dt, const Coord3f* force, u32 emitterCount,
                             const s32* enabled);
float GrCloudClear(HGrCloud cloud);
void GrCloudSetEmitterMotion(HGrCloud cloud, u32 columns, u32 rows, u32 firstCell,
                             u32 frameCount, float framesPerSecond);

// For tests and tools: the particle count and one particle's state.
struct GrCloudParticleInfo {
  Coord3f position, velocity, acceleration;
  float inverseMass, age, lifetime;
  u32 variant;
};
u32 GrCloudGetParticleCount(HGrCloud cloud);
GrCloudParticleInfo GrCloudGetParticle(HGrCloud cloud, u32 index);
// The sizes of the colour and scale tables, the ramp sample rate and the
// particle size.
struct GrCloudTables {
  u32 colorCount, scaleCount;
  float sampleRate, size;
};
GrCloudTables GrCloudGetTables(HGrCloud cloud);
CGrGeometry* IGrCloudGetGeometry(HGrCloud cloud);
