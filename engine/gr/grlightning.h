// Lightning. A lightning effect (HGrLightning, 'grgm', a CGrGeometry of id
// type 2) fires short-lived jagged bolts from sources to targets. Each
// source fires at its own period at one of the targets it may strike,
// chosen at random among those the caller allows this frame; both ends are
// random points around the endpoints (disc, hemisphere or ball). A bolt
// lives for a random lifetime; its midpoint-displaced shape is redrawn at
// the flicker rate, and it is written as a camera-facing ribbon with a
// scrolling texture and a colour ramp over its age. Random draws come from
// the classic C generator (base/rtl/crand.h), so effects replay for one
// seed. Updated on the graphics thread; the back end reads the output in
// the flush that follows.
//
// Masks are 32 bits wide: at most 32 targets (asserted), and sources past
// the 32nd never fire. Shapes and periods come from model data and are
// checked: an unknown shape becomes a disc and a period below 0.01 s
// becomes 0.01 s, both with a log line. A bolt has at most
// GR_LIGHTNING_MAX_SEGMENTS segments, and a lightning holds no more bolts
// than 16-bit indices reach: a source due to fire at a full lightning
// skips that bolt.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grfx.h"

using HGrLightning = HHandle;

// Endpoint shapes.
constexpr u32 GR_LIGHTNING_DISC = 0;
constexpr u32 GR_LIGHTNING_HEMISPHERE = 1;
constexpr u32 GR_LIGHTNING_BALL = 2;

// Creation flags: add each bolt's random phase to its texture u.
constexpr u32 GR_LIGHTNING_RANDOM_PHASE = 0x1;

constexpr u32 GR_LIGHTNING_MAX_TARGETS = 32;
constexpr float GR_LIGHTNING_MIN_PERIOD = 0.01f;
constexpr u32 GR_LIGHTNING_MAX_SEGMENTS = 256;

struct GrLightningParams {
  GrRange lifetime;
  u32 flags;
  float flickerRate;  // reshapes per second, 0 never
  u32 numSegments;    // at least 1
  float scrollSpeed;  // texture lengths per second, 0 none
  float textureLength;
  float halfWidth;
  float jitter;
};

// Null (with a log line) for reversed lifetimes, no segments or more than
// GR_LIGHTNING_MAX_SEGMENTS.
HGrLightning GrLightningCreate(u32 transformIndex, const GrLightningParams& params);
u32 GrLightningAddSource(HGrLightning lightning, u32 shape, float period, const GrRange& spread,
                         const Coord3f& position, u32 targetMask);
u32 GrLightningAddTarget(HGrLightning lightning, u32 shape, const GrRange& spread,
                         const Coord3f& position);
// Live bolts of the source (target) move with its position.
void GrLightningSetSource(HGrLightning lightning, u32 index, u32 shape, float period,
                          const GrRange& spread, const Coord3f& position, u32 targetMask);
void GrLightningSetTarget(HGrLightning lightning, u32 index, u32 shape, const GrRange& spread,
                          const Coord3f& position);
void GrLightningSetColorRamp(HGrLightning lightning, u32 keyCount, const float* keyTimes,
                             const u32* keyColors);
// Steps by dt seconds (at most 1); fires the sources in sourceMask at the
// targets in targetMask. Answers whether bolts remain.
bool GrLightningUpdate(HGrLightning lightning, float dt, u32 sourceMask, u32 targetMask);

// The names the model layer uses: bolts are sources, simple bolts targets,
// the targets' colour keys the colour ramp.
u32 GrLightningAddBolt(HGrLightning lightning, u32 kind, float period, const GrRange& spread,
                       const Coord3f& position, u32 targetMask);
u32 GrLightningAddBoltSimple(HGrLightning lightning, u32 kind, const GrRange& spread,
                             const Coord3f& position);
void GrLightningSetBolt(HGrLightning lightning, u32 index, u32 kind, float period,
                        const GrRange& spread, const Coord3f& position, u32 targetMask);
void GrLightningSetBoltSimple(HGrLightning lightning, u32 index, u32 kind, const GrRange& spread,
                              const Coord3f& position);
void GrLightningSetTargets(HGrLightning lightning, u32 keyCount, const float* keyTimes,
                           const u32* keyColors);

// For tests and tools.
struct GrLightningBoltInfo {
  Coord3f start, end;
  float age, lifetime, phase;
  u32 source, target;
};
u32 GrLightningGetBoltCount(HGrLightning lightning);
GrLightningBoltInfo GrLightningGetBolt(HGrLightning lightning, u32 index);
CGrGeometry* IGrLightningGetGeometry(HGrLightning lightning);
