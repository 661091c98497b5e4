// The per-frame animation of an instance's effects: lights on their bones
// with their colour and range tracks, action points and what hangs on them
// (linked children, cloud emitters, streak emitters), the clouds' batched
// steps, streak trails and colours, lightning bolts between action points,
// cloth steps with the global force, and stopping the emitters of a
// finished one-shot effect.
#include <algorithm>
#include <vector>

#include "engine/gr/grcloth.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlightning.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstreak.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"
#include "engine/model/mdltracks.h"

namespace {

constexpr u32 LIGHTNING_STORED_B_HEIGHT = 0x1;
constexpr u32 LIGHTNING_STORED_POINTS = 0x2;
constexpr s32 CLOUD_STEP_UNITS = 500;
constexpr float SECONDS_PER_UNIT = 0.00001f;
constexpr float CLOTH_GRAVITY = 980.0f;

Coord3f s_force{0, 0, 0};

Coord3f KeyPointOffset(const ModelInstance* inst, u32 point) {
  return MdlFxVec(inst->skel->data.keyPoints + 24 * point + 4);
}

bool PointVisible(const ModelInstance* inst, u32 point) {
  return point >= inst->actionPoints.size() || inst->actionPoints[point].visible;
}

Coord3f PointPosition(const ModelInstance* inst, u32 point) {
  return point < inst->actionPoints.size() ? inst->actionPoints[point].position
                                           : Coord3f{0, 0, 0};
}

void PlaceChild(ModelInstance* child, const Coord3f& o) {
  if (child->flags & MDLI_WORLD_SPACE_CHILD) {
    Coord3f p = o;
    GrTransformPoints(GR_TRANSFORM_WORLD, false, 1, &p);
    Coord3f axes[2] = {{0, 1, 0}, {0, 0, -1}};
    GrTransformNormals(GR_TRANSFORM_WORLD, false, 2, axes);
    child->position = p;
    child->forward = axes[0];
    child->up = axes[1];
    child->flags |= MDLI_DIRTY | MDLI_ORIENTED;
  } else {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, o);
    GrModelSetWorldTransform(child->grModel, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    child->position = o;
  }
}

// Linear interpolation of an f32 track of a light animation.
float ScalarAt(const std::vector<u8>& track, u32 keyCount, s32 time) {
  u32 lo;
  const float f = AnimKeyFraction(track.data(), keyCount, time, &lo);
  const float a = ByteGetFloat(track.data() + 4ull * keyCount + 4ull * lo);
  const float b = ByteGetFloat(track.data() + 4ull * keyCount + 4ull * (lo + 1));
  return a + f * (b - a);
}

// The stored point A or B (material parameters 1 and 2) in the frame of
// the top of the world slot.
Coord3f StoredPoint(const ModelInstance* inst, u32 param) {
  Coord3f p{inst->params[param][0], inst->params[param][1], inst->params[param][2]};
  GrTransformPoints(GR_TRANSFORM_WORLD, true, 1, &p);
  return p;
}

// Scratch of the cloud step's enable flags (frame thread only).
std::vector<s32>& EnableScratch() {
  static std::vector<s32> s_scratch;
  return s_scratch;
}

}  // namespace

void ModelPlaceLight(ModelInstance* inst, u32 light) {
  const MdlGeometry& g = inst->geom->data;
  if (light >= inst->lights.size() || !g.lights)
    return;
  const u8* r = g.lights + MDL_FX_LIGHT_BYTES * light;
  const Coord3f v = MdlFxVec(r + 16);
  if (r[0] == 0)
    GrLightSetPosition(inst->lights[light], v, true);
  else
    GrLightSetDirection(inst->lights[light], v, true);
}

void ModelAnimateActionPoints(ModelInstance* inst, u32 count, u32* point, u32* cloudEmitter,
                              u32* streakEmitter) {
  for (u32 n = 0; n < count && *point < inst->actionPoints.size(); ++n, ++*point) {
    const u32 p = *point;
    ModelActionPoint& ap = inst->actionPoints[p];
    const Coord3f o = KeyPointOffset(inst, p);
    for (ModelInstance* child : ap.children) PlaceChild(child, o);
    ap.position = o;
    GrTransformPoints(GR_TRANSFORM_WORLD, false, 1, &ap.position);
    // Emitters of earlier points the bones never reached are passed over.
    while (*cloudEmitter < inst->cloudEmitters.size() &&
           inst->cloudEmitters[*cloudEmitter].point < p)
      ++*cloudEmitter;
    for (; *cloudEmitter < inst->cloudEmitters.size() &&
           inst->cloudEmitters[*cloudEmitter].point == p;
         ++*cloudEmitter) {
      const ModelCloudEmitterRef& e = inst->cloudEmitters[*cloudEmitter];
      const u32 record = inst->cloudRecords[e.cloud];
      const bool worldSpace =
          MdlFxWorldSpace(ByteGet32(inst->geom->data.clouds + 88ull * record + 4));
      GrTransformPush(GR_TRANSFORM_WORLD);
      GrTransformTranslate(GR_TRANSFORM_WORLD, o);
      GrTransformPush(GR_TRANSFORM_WORLD);
      GrModelLoadTransform(inst->grModel, worldSpace ? inst->worldCount : 0);
      GrTransformLoadInverse(GR_TRANSFORM_WORLD);
      // The inverse of the cloud's placement times the point's transform
      // (loading the inverse closes the inner mark).
      GrCloudSetEmitterTransform(inst->clouds[e.cloud], e.emitter);
      GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    while (*streakEmitter < inst->streakEmitters.size() &&
           inst->streakEmitters[*streakEmitter].point < p)
      ++*streakEmitter;
    for (; *streakEmitter < inst->streakEmitters.size() &&
           inst->streakEmitters[*streakEmitter].point == p;
         ++*streakEmitter) {
      ModelStreakEmitterRef& e = inst->streakEmitters[*streakEmitter];
      e.world[0] = e.vectors[0];
      e.world[1] = e.vectors[1];
      GrTransformNormals(GR_TRANSFORM_WORLD, false, 2, e.world);
    }
    ap.direction = {0, 1, 0};
    GrTransformNormals(GR_TRANSFORM_WORLD, false, 1, &ap.direction);
  }
}

void ModelAnimateLights(ModelInstance* inst, s32 time) {
  const MdlGeometry& g = inst->geom->data;
  for (const MdlLightAnim& a : g.lightAnims) {
    const u32 index = a.lightId - 1;  // the parse keeps ids within the lights
    if (index >= inst->lights.size())
      continue;
    const u8* r = g.lights + MDL_FX_LIGHT_BYTES * index;
    u8 colour[3] = {r[1], r[2], r[3]};
    float values[3] = {ByteGetFloat(r + 4), ByteGetFloat(r + 8), ByteGetFloat(r + 12)};
    if (const u32 n = a.keyCount[MDL_LIGHT_TRACK_COLOR]) {
      const std::vector<u8>& track = a.tracks[MDL_LIGHT_TRACK_COLOR];
      u32 lo;
      const float f = AnimKeyFraction(track.data(), n, time, &lo);
      const u8* c0 = track.data() + 4ull * n + 3ull * lo;
      const u8* c1 = c0 + 3;
      for (u32 c = 0; c < 3; ++c) colour[c] = u8(s32(f * float(s32(c1[c]) - c0[c]) + float(c0[c])));
    }
    for (u32 t = 0; t < 3; ++t)
      if (const u32 n = a.keyCount[MDL_LIGHT_TRACK_INTENSITY + t])
        values[t] = ScalarAt(a.tracks[MDL_LIGHT_TRACK_INTENSITY + t], n, time);
    GrLightSetColor(inst->lights[index], colour, values[0]);
    if (values[2] != 0)
      GrLightSetRange(inst->lights[index], values[1], values[2]);
  }
}

bool ModelAnimateClouds(ModelInstance* inst, s32 dt) {
  inst->cloudTime += dt;
  if (inst->cloudTime < CLOUD_STEP_UNITS)
    return true;
  const float seconds = float(inst->cloudTime) * SECONDS_PER_UNIT;
  inst->cloudTime = 0;
  bool busy = false;
  std::vector<s32>& enabled = EnableScratch();
  for (u32 c = 0; c < inst->clouds.size(); ++c) {
    enabled.clear();
    for (const ModelCloudEmitterRef& e : inst->cloudEmitters) {
      if (e.cloud != c)
        continue;
      if (enabled.size() <= e.emitter)
        enabled.resize(e.emitter + 1, 0);
      enabled[e.emitter] = inst->cloudEnabled[c] && PointVisible(inst, e.point);
    }
    busy |= GrCloudSetEmitterParams(inst->clouds[c], seconds, &s_force, u32(enabled.size()),
                                    enabled.empty() ? nullptr : enabled.data());
  }
  return busy;
}

void ModelAnimateStreaks(ModelInstance* inst, s32 dt) {
  if (inst->streaks.empty())
    return;
  const MdlGeometry& g = inst->geom->data;
  const float seconds = float(dt) * SECONDS_PER_UNIT;
  const float alpha = inst->appliedOpacity / 255.0f;
  for (const ModelStreakEmitterRef& e : inst->streakEmitters) {
    const HGrStreak streak = inst->streaks[e.streak];
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrModelLoadTransform(inst->grModel, MdlFxTransform(inst, ByteGet32(g.streaks + 16 * e.streak + 8)));
    Coord3f points[2] = {PointPosition(inst, e.point), PointPosition(inst, e.secondPoint)};
    Coord3f vectors[2] = {e.world[0], e.world[1]};
    GrTransformPoints(GR_TRANSFORM_WORLD, true, 2, points);
    GrTransformNormals(GR_TRANSFORM_WORLD, true, 2, vectors);
    GrStreakSetEmitter(streak, e.emitter, seconds, points[0], vectors[0], points[1], vectors[1]);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    if (e.colorTrack) {
      u8 colour[4];
      ModelColorTrackAt(inst->skel->data, e.colorTrack, e.followsSequence, inst->current.time,
                        alpha, colour);
      GrStreakSetEmitterColor(streak, e.emitter, colour);
    }
  }
  for (HHandle streak : inst->streaks) GrStreakClear(streak);
}

void ModelAnimateLightning(ModelInstance* inst, s32 dt) {
  const MdlGeometry& g = inst->geom->data;
  if (!g.lightnings)
    return;
  const float seconds = float(dt) * SECONDS_PER_UNIT;
  // Every lightning's bolts and simple bolts follow all the records, one
  // lightning's after another; the slots hold the records in file order.
  const u8* boltRecords = g.lightnings + MDL_FX_LIGHTNING_BYTES * g.lightningCount;
  u64 bolts = 0;
  for (u32 i = 0; i < g.lightningCount; ++i)
    bolts += ByteGet32(g.lightnings + MDL_FX_LIGHTNING_BYTES * i + 40);
  const u8* simpleRecords = boltRecords + MDL_FX_BOLT_BYTES * bolts;
  u64 firstBolt = 0, firstSimple = 0;
  u32 slot = 0;
  for (u32 i = 0; i < g.lightningCount && slot < inst->lightnings.size(); ++i) {
    const u8* r = g.lightnings + MDL_FX_LIGHTNING_BYTES * i;
    const u32 boltCount = ByteGet32(r + 40), simpleCount = ByteGet32(r + 44);
    const u64 boltsHere = firstBolt, simpleHere = firstSimple;
    firstBolt += boltCount;
    firstSimple += simpleCount;
    if (inst->lightningRecords[slot] != i)
      continue;  // refused at build
    const HGrLightning lightning = inst->lightnings[slot++];
    const u32 flags = r[0];
    u32 sourceMask = 0, targetMask = 0;
    for (u32 j = 0; j < boltCount; ++j) {
      const u8* b = boltRecords + MDL_FX_BOLT_BYTES * (boltsHere + j);
      const u32 point = ByteGet32(b), kind = ByteGet32(b + 4);
      const Coord3f end = (flags & LIGHTNING_STORED_POINTS) ? StoredPoint(inst, 1)
                                                            : PointPosition(inst, point);
      if (j < 32 && PointVisible(inst, point))
        sourceMask |= 1u << j;
      GrLightningSetBolt(lightning, j, kind < 3 ? kind : 0, ByteGetFloat(b + 8), MdlFxRange(b + 12),
                         end, ByteGet32(b + 20));
    }
    for (u32 j = 0; j < simpleCount; ++j) {
      const u8* b = simpleRecords + MDL_FX_SIMPLE_BOLT_BYTES * (simpleHere + j);
      const u32 point = ByteGet32(b), kind = ByteGet32(b + 4);
      Coord3f end = (flags & LIGHTNING_STORED_POINTS) ? StoredPoint(inst, 2)
                                                      : PointPosition(inst, point);
      if ((flags & LIGHTNING_STORED_B_HEIGHT) && !(flags & LIGHTNING_STORED_POINTS))
        end.z = StoredPoint(inst, 2).z;
      if (j < 32 && PointVisible(inst, point))
        targetMask |= 1u << j;
      const float value = ByteGetFloat(b + 8);
      GrLightningSetBoltSimple(lightning, j, kind < 3 ? kind : 0, {value, value}, end);
    }
    GrLightningUpdate(lightning, seconds, sourceMask, targetMask);
  }
}

void ModelAnimateCloth(ModelInstance* inst, s32 dt, bool allowed) {
  if (inst->cloths.empty())
    return;
  const bool reduced = inst->state & MDLS_REDUCED_DETAIL;
  const bool change = allowed && (bool(inst->state & MDLS_CLOTH_REDUCED) != reduced);
  const float seconds = float(dt) * SECONDS_PER_UNIT;
  for (u32 i = 0; i < inst->cloths.size(); ++i) {
    const ModelClothRef& c = inst->clothRefs[i];
    if (!c.rigidness)  // refused at build: drawn, not stepped
      continue;
    if (change)
      GrClothSetLod(inst->cloths[i], reduced ? 1 : 0);
    const float w = c.weight;
    const Coord3f force{s_force.x / w, s_force.y / w, s_force.z / w + CLOTH_GRAVITY * w};
    GrClothAttachModel(inst->cloths[i], seconds, c.rigidness, inst->grModel, c.submodel, &force, w);
  }
  if (change)
    inst->state = reduced ? (inst->state | MDLS_CLOTH_REDUCED) : (inst->state & ~MDLS_CLOTH_REDUCED);
}

float ModelStopEmitters(ModelInstance* inst, bool stop) {
  if (stop)
    inst->flags |= MDLI_GEOSETS_DISABLED;
  float r = 0;
  for (HHandle cloud : inst->clouds) r = std::max(r, GrCloudClear(cloud));
  for (ModelActionPoint& ap : inst->actionPoints)
    for (ModelInstance* child : ap.children) r = std::max(r, ModelStopEmitters(child, stop));
  return r;
}

float ModelStopEmission(HModel model, bool stop) {
  return ModelStopEmitters(ModelFromHandle(model), stop);
}

void ModelSetForceVector(const Coord3f& force) { s_force = force; }
Coord3f ModelGetForceVector() { return s_force; }

void ModelBindCloudEmitters(ModelInstance* parent, ModelInstance* child, bool bind) {
  const MdlGeometry& pg = parent->geom->data;
  const MdlGeometry& cg = child->geom->data;
  if (!(parent->flags & MDLI_VALID) || !pg.geosets.Count() || !cg.clouds)
    return;
  std::vector<u32> submodels(pg.geosets.Count());
  for (u32 i = 0; i < submodels.size(); ++i) submodels[i] = i;
  for (const ModelCloudEmitterRef& e : child->cloudEmitters) {
    if (!e.surface)
      continue;
    GrCloudSetEmitterModel(child->clouds[e.cloud], e.emitter, bind ? parent->grModel : nullptr,
                           u32(submodels.size()), submodels.data());
  }
}
