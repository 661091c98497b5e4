// Clouds of a model instance: one graphics cloud per cloud record, with its
// emitters, obstacles, texture-sheet animation and scale ramp, each a
// component of the instance's graphics model. Also what the effect seams
// share (mdlfx_util.h).
#include <algorithm>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"
#include "engine/model/mdltracks.h"

namespace {

constexpr u32 CLOUD_BYTES = MDL_CLOUD_BYTES;
constexpr u32 EMITTER_BYTES = MDL_EMITTER_BYTES;
constexpr u32 OBSTACLE_PLANE_BYTES = MDL_OBSTACLE_PLANE_BYTES;

// File emitter kinds 0..4 to the graphics core's shapes; others a ball.
u32 EmitterShape(u32 kind) {
  static const u32 SHAPES[5] = {GR_CLOUD_EMITTER_DISC, GR_CLOUD_EMITTER_LINE,
                                GR_CLOUD_EMITTER_MODEL, GR_CLOUD_EMITTER_BALL,
                                GR_CLOUD_EMITTER_RECT};
  return kind < 5 ? SHAPES[kind] : GR_CLOUD_EMITTER_BALL;
}

// The skeleton's scale track with the hash, or null.
const u8* FindScaleTrack(const MdlSkeleton& k, u32 hash, u32* keyCount) {
  const u8* at = k.scaleTracks;
  for (u32 i = 0; i < k.scaleTrackCount; ++i) {
    const u32 n = ByteGet32(at + 4);
    if (ByteGet32(at) == hash) {
      *keyCount = n;
      return at + 8;
    }
    at += 8 + 8ull * n;
  }
  return nullptr;
}

void SetScaleRamp(ModelInstance* inst, HGrCloud cloud, u32 hash) {
  u32 n = 0;
  const u8* track = FindScaleTrack(inst->skel->data, hash, &n);
  if (!track) {
    CFileRefName ref;
    FileRefName(&ref, inst->geom->name.c_str());
    LogPrintf(2, u"%s: missing cloud scale anim", ref.Get());
    return;
  }
  std::vector<float> times(n), scales(n);
  for (u32 i = 0; i < n; ++i) {
    times[i] = float(s32(ByteGet32(track + 4 * i)));
    scales[i] = ByteGetFloat(track + 4ull * n + 4 * i);
  }
  GrCloudSetScaleRamp(cloud, n, times.data(), scales.data());
}

// The colour ramp of a cloud whose material animates its colour with a
// skeleton colour track.
void SetColorRamp(ModelInstance* inst, HGrCloud cloud, u32 material) {
  const ModelGeometryRecord& rec = *inst->geom;
  std::vector<float> times;
  std::vector<u32> colours;
  if (material < rec.mtlFlags2.size() && (rec.mtlFlags2[material] & MDL_MTL2_COLOR_ANIMATED) &&
      ModelMaterialColorRamp(inst, material, &times, &colours))
    GrCloudSetColorRamp(cloud, u32(times.size()), times.data(), colours.data());
}

// Calls `named` with the stored transform index of every cloud, cloud
// emitter and streak.
template <class Proc>
void ForEachEffectTransform(const MdlGeometry& g, Proc named) {
  if (g.clouds) {
    for (u32 i = 0; i < g.cloudCount; ++i) named(ByteGet32(g.clouds + CLOUD_BYTES * i + 4));
    const u8* emitters = g.clouds + CLOUD_BYTES * g.cloudCount;
    for (u32 i = 0; i < g.emitterCount; ++i) named(ByteGet32(emitters + EMITTER_BYTES * i));
  }
  if (g.streaks)
    for (u32 i = 0; i < g.streakCount; ++i) named(ByteGet32(g.streaks + 16 * i + 8));
}

}  // namespace

u32 MdlFxTransformCount(const ModelInstance* inst) {
  const MdlGeometry& g = inst->geom->data;
  u32 count = 1;
  for (u32 i = 0; i < g.geosets.Count(); ++i) {
    const MdlGeosetHdr& set = g.geosets[i];
    for (u32 m = 0; m < set.matrixCount; ++m)
      count = std::max(count, ByteGet32(set.matrixIndices + 4 * m) + 1);
  }
  ForEachEffectTransform(g, [&](u32 stored) {
    if (!MdlFxWorldSpace(stored))
      count = std::max(count, stored + 1);
  });
  return count;
}

void ModelPlaceWorldSpaceEffects(ModelInstance* inst) {
  // Only effects that were made place anything: a refused one leaves the
  // graphics model without the transform.
  const MdlGeometry& g = inst->geom->data;
  bool worldSpace = !inst->lightnings.empty();
  for (u32 record : inst->cloudRecords)
    worldSpace = worldSpace || MdlFxWorldSpace(ByteGet32(g.clouds + CLOUD_BYTES * record + 4));
  for (u32 i = 0; i < inst->streaks.size(); ++i)
    worldSpace = worldSpace || MdlFxWorldSpace(ByteGet32(g.streaks + 16 * i + 8));
  if (!worldSpace || !inst->grModel)
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(inst->grModel, inst->worldCount);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void MdlFxLogRefused(const ModelInstance* inst, const char16_t* kind, u32 index) {
  CFileRefName ref;
  FileRefName(&ref, inst->geom->name.c_str());
  LogPrintf(2, u"Model: %s %u of '%s' refused", kind, index, ref.Get());
}

void MdlFxLogOverLimit(const ModelInstance* inst, const char16_t* kind, u32 index,
                       const char16_t* what, u32 count, u32 limit) {
  CFileRefName ref;
  FileRefName(&ref, inst->geom->name.c_str());
  LogPrintf(2, u"Model: %s %u of '%s' refused: %u %s, at most %u", kind, index, ref.Get(), count,
            what, limit);
}

void ModelBuildClouds(ModelInstance* inst, std::vector<HHandle>* components,
                      std::vector<u32>* materials) {
  const MdlGeometry& g = inst->geom->data;
  // Bones place every transform the effects name, not only the geosets'.
  inst->worldCount = MdlFxTransformCount(inst);
  if (!g.clouds)
    return;
  const auto [emitters, planes, drags, kinds] = MdlCloudSection(g);
  u32 emitter = 0, obstacle = 0;
  for (u32 i = 0; i < g.cloudCount; ++i) {
    const u8* c = g.clouds + CLOUD_BYTES * i;
    const u32 emitterCount = ByteGet32(c + 80);
    const u32 obstacleCount = ByteGet32(c + 84);
    // Each cloud takes the next run of emitters and obstacles; runs past the
    // section's counts, a negative scale or flipbook values without cells
    // refuse the cloud.
    const bool runsFit = emitterCount <= g.emitterCount - emitter &&
                         obstacleCount <= g.obstacleCount - obstacle;
    // A refused cloud's runs are passed over (all that is left, when they
    // run past the section).
    const auto skipRuns = [&] {
      emitter = runsFit ? emitter + emitterCount : g.emitterCount;
      obstacle = runsFit ? obstacle + obstacleCount : g.obstacleCount;
    };
    const u32 cellsX = ByteGet32(c + 60);
    const bool flipbookOk = cellsX || (!ByteGet32(c + 64) && !ByteGet32(c + 68) &&
                                       !ByteGet32(c + 72) && !ByteGet32(c + 76));
    const u32 frames = ByteGet32(c + 72);
    if (cellsX && frames > GR_CLOUD_MAX_FRAMES) {
      MdlFxLogOverLimit(inst, u"cloud", i, u"flip-book frames", frames, GR_CLOUD_MAX_FRAMES);
      skipRuns();
      continue;
    }
    HGrCloud cloud = nullptr;
    if (runsFit && flipbookOk && ByteGetFloat(c + 16) >= 0) {
      cloud = GrCloudCreate(MdlFxTransform(inst, ByteGet32(c + 4)), ByteGetFloat(c + 16),
                            MdlFxVec(c + 28), MdlFxVec(c + 40), ByteGetFloat(c + 24),
                            MdlFxRange(c + 52), 0, nullptr, ByteGet32(c));
    }
    if (!cloud) {
      MdlFxLogRefused(inst, u"cloud", i);
      skipRuns();
      continue;
    }
    if (const u32 hash = ByteGet32(c + 12))
      SetScaleRamp(inst, cloud, hash);
    if (obstacleCount) {
      std::vector<float> plane(4 * obstacleCount), drag(obstacleCount);
      std::vector<u32> kind(obstacleCount);
      for (u32 o = 0; o < obstacleCount; ++o) {
        for (u32 k = 0; k < 4; ++k)
          plane[4 * o + k] = ByteGetFloat(planes + OBSTACLE_PLANE_BYTES * (obstacle + o) + 4 * k);
        drag[o] = ByteGetFloat(drags + 4 * (obstacle + o));
        const u32 stored = ByteGet32(kinds + 4 * (obstacle + o));
        kind[o] = stored <= GR_CLOUD_OBSTACLE_KILL ? stored : GR_CLOUD_OBSTACLE_BOUNCE;
      }
      GrCloudSetObstacles(cloud, obstacleCount, reinterpret_cast<const float(*)[4]>(plane.data()),
                          kind.data(), drag.data());
      obstacle += obstacleCount;
    }
    if (cellsX) {
      GrCloudSetEmitterMotion(cloud, cellsX, ByteGet32(c + 64), ByteGet32(c + 68),
                              ByteGet32(c + 72), ByteGetFloat(c + 76));
    }
    SetColorRamp(inst, cloud, ByteGet32(c + 8));
    const u32 slot = u32(inst->clouds.size());
    for (u32 e = 0; e < emitterCount; ++e, ++emitter) {
      const u8* r = emitters + EMITTER_BYTES * emitter;
      const u32 kind = ByteGet32(r + 20);
      const u32 added = GrCloudAddEmitter(cloud, EmitterShape(kind), ByteGetFloat(r + 24),
                                          MdlFxRange(r + 28), MdlFxVec(r + 36), MdlFxRange(r + 48),
                                          MdlFxRange(r + 56), MdlFxRange(r + 64),
                                          MdlFxRange(r + 72));
      if (added == 0xFFFFFFFF)
        MdlFxLogRefused(inst, u"cloud emitter", emitter);
      else
        inst->cloudEmitters.push_back({ByteGet32(r + 16), slot, added, kind == 2});
    }
    inst->clouds.push_back(cloud);
    inst->cloudRecords.push_back(i);
    inst->cloudEnabled.push_back(1);
    components->push_back(cloud);
    materials->push_back(ByteGet32(c + 8));
  }
  // The pose meets the emitters in action point order.
  std::stable_sort(inst->cloudEmitters.begin(), inst->cloudEmitters.end(),
                   [](const ModelCloudEmitterRef& a, const ModelCloudEmitterRef& b) {
                     return a.point < b.point;
                   });
}

void ModelReleaseClouds(ModelInstance* inst) {
  for (HHandle h : inst->clouds) HandleCloseSafe(h);
  inst->clouds.clear();
  inst->cloudRecords.clear();
  inst->cloudEnabled.clear();
  inst->cloudEmitters.clear();
}
