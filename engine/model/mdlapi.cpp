// The instance API: creation and destruction, links, opacity, placement and
// the render entry. The build is mdlbuild.cpp, the sequences mdlseq.cpp and
// the per-frame pass mdlpass.cpp.
#include "engine/model/mdlapi.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlmaterials.h"
#include "engine/model/mdlpass.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdlview.h"

namespace {

constexpr u32 CREATE_FLAGS = MDLI_DIRTY | MDLI_ORIENTED;
constexpr u32 PURGE_UNITS = 1000000;  // ten seconds of model time
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NEAR_DETAIL = 250000.0f;
constexpr float MID_DETAIL = 1562500.0f;

s32 s_modelTime = 0;
s32 s_purgeUnits = 0;
s32 s_alwaysAnimate = 0;
s32 s_fullAnimationRate = 0;
s32 s_fullDetail = 0;

s32 Units(float seconds) { return s32(seconds * float(MODEL_UNITS_PER_SECOND)); }

// Every child at every action point, depth first.
template <class F>
void ForEachChild(ModelInstance* inst, F&& f) {
  for (ModelActionPoint& point : inst->actionPoints)
    for (ModelInstance* child : point.children) f(child);
}

void SetOpacityTree(ModelInstance* inst, u8 opacity) {
  if (!(inst->flags & MDLI_VALID) || inst->targetOpacity == opacity)
    return;
  inst->targetOpacity = opacity;
  inst->flags |= MDLI_DIRTY | MDLI_MATERIALS_DIRTY;
  ForEachChild(inst, [opacity](ModelInstance* child) {
    if (child->flags & MDLI_FOLLOW_OPACITY)
      SetOpacityTree(child, opacity);
  });
}

bool IsUnit(const Coord3f& v, float* lengthSq) {
  *lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
  return std::fabs(*lengthSq - 1.0f) <= 0.01f;
}

void Place(ModelInstance* inst, const Coord3f& position, const Coord3f& forward,
           const Coord3f& up, bool oriented) {
  inst->position = position;
  inst->forward = forward;
  inst->up = up;
  inst->flags = (inst->flags & ~MDLI_ORIENTED) | MDLI_DIRTY | (oriented ? MDLI_ORIENTED : 0);
  ModelImpostorSetPosition(inst->impostor, position, forward, up);
}

}  // namespace

ModelInstance::~ModelInstance() {
  ASSERT(!m_refCount);
  ModelMaterialsRelease(this);
  for (HGrTexture& t : blitTextures) {
    HandleCloseSafe(t);
    t = nullptr;
  }
  for (ModelActionPoint& point : actionPoints) {
    for (ModelInstance* child : point.children) {
      child->flags &= ~MDLI_LINKED;
      if (--child->m_refCount == 0)
        delete child;
    }
  }
  ModelReleaseSounds(this);
  ModelReleaseCloths(this);
  ModelReleaseClouds(this);
  ModelReleaseLights(this);
  ModelReleaseLightnings(this);
  ModelReleaseStreaks(this);
  HandleCloseSafe(grModel);
  HandleCloseSafe(effectModel);
  ModelImpostorDestroy(impostor);
  ModelFileRelease(geom, false);
  ModelFileRelease(skel, false);
  ModelCountInstance(false);
}

ModelInstance* ModelFromHandle(HModel model) {
  ModelInstance* inst = HandleGet<ModelInstance>(model, MODEL_ACCESS_KEY);
  ASSERT(inst);
  return inst;
}

u32 ModelKeyPointKey(const ModelInstance* inst, u32 point) {
  return ByteGet32(inst->skel->data.keyPoints + 24 * point);
}

s32 ModelFindKeyPoint(const ModelInstance* inst, u32 key) {
  for (u32 p = 0; p < inst->actionPoints.size(); ++p)
    if (ModelKeyPointKey(inst, p) == key)
      return s32(p);
  return -1;
}

s32 ModelTimeNow() { return s_modelTime; }
s32 ModelGetTime() { return s_modelTime; }

HModel ModelCreate(const char16_t* fileName, const Coord3f& position) {
  return ModelCreateEx(fileName, position, 0, nullptr);
}

HModel ModelCreateEx(const char16_t* fileName, const Coord3f& position, u32 flags,
                     const HGrTexture* textures) {
  ModelGeometryRecord* geom = nullptr;
  ModelSkeletonRecord* skel = nullptr;
  ModelFileLoad(fileName, &geom, &skel);
  return ModelCreateOn(geom, skel, position, flags, textures);
}

HModel ModelCreateOn(ModelGeometryRecord* geom, ModelSkeletonRecord* skel, const Coord3f& position,
                     u32 flags, const HGrTexture* textures) {
  auto* inst = new ModelInstance();
  inst->geom = geom;
  inst->skel = skel;
  inst->position = position;
  inst->flags = flags | CREATE_FLAGS;
  ModelCountInstance(true);
  ModelFileAcquire(inst->geom);
  ModelFileAcquire(inst->skel);
  const MdlSkeleton& k = inst->skel->data;
  inst->actionPoints.resize(k.keyPointCount);
  for (ModelActionPoint& point : inst->actionPoints) point.position = {INF, INF, INF};
  if (k.sequences.Count())
    inst->current = {0, k.sequences[0].start, &k.sequences[0]};
  // Distance fading needs an impostor; without one the model never fades.
  inst->fadeDistanceSq = INF;
  if (!(flags & MODEL_CREATE_NO_FADE) && (k.skeletonFlags & MDL_SKELETON_FLAG_IMPOSTOR) &&
      k.fadeDistance > 0) {
    inst->impostor = ModelImpostorCreate(inst->geom, inst->skel, position, inst->forward, inst->up,
                                         MODEL_IMPOSTOR_ANGLES, flags & 0x40);
    inst->fadeDistanceSq = k.fadeDistance * k.fadeDistance;
    inst->flags |= MDLI_FADES;
  }
  if (textures)
    for (u32 i = 0; i < MODEL_NUM_TEX_BLITIDS; ++i)
      if (textures[i])
        inst->blitTextures[i] = HandleDuplicate(textures[i]);
  ModelBuild(inst);
  return HandleCreate(inst, "HModel", MODEL_ACCESS_KEY);
}

bool ModelIsReady(HModel model) { return ModelFromHandle(model)->flags & MDLI_VALID; }
bool ModelIsAnimated(HModel model) { return ModelFromHandle(model)->flags & MDLI_POSED; }
HGrModel ModelGetGrModel(HModel model) { return ModelFromHandle(model)->grModel; }
u32 ModelGetLinkedCount(HModel model) { return ModelFromHandle(model)->linkedCount; }

void ModelLink(HModel parentHandle, u32 key, HModel childHandle, u32 linkFlags) {
  ModelLinkInstance(ModelFromHandle(parentHandle), key, ModelFromHandle(childHandle), linkFlags);
}

void ModelLinkInstance(ModelInstance* parent, u32 key, ModelInstance* child, u32 linkFlags) {
  if (child->flags & MDLI_LINKED) {
    LogPrintf(2, u"ModelLink(): Trying to link model that is already linked");
    return;
  }
  // A one-shot effect whose file did not load is refused rather than linked
  // (it would never finish and so never be removed).
  if ((linkFlags & MODEL_LINK_ONE_SHOT) && !(child->flags & MDLI_VALID)) {
    CFileRefName ref;
    FileRefName(&ref, child->skel->name.c_str());
    LogPrintf(2, u"Model %s: invalid model file cannot be linked", ref.Get());
    return;
  }
  const s32 p = ModelFindKeyPoint(parent, key);
  if (p < 0)
    return;
  parent->actionPoints[p].children.push_back(child);
  child->flags |= MDLI_LINKED;
  ++parent->linkedCount;
  ++child->m_refCount;
  u32 mode = SEQ_PLAY_ONCE | SEQ_PLAY_CUT;
  if (linkFlags & MODEL_LINK_ONE_SHOT)
    child->flags |= MDLI_ONE_SHOT;
  else
    mode = SEQ_PLAY_CUT;
  if (linkFlags & MODEL_LINK_ANIMATE_HIDDEN)
    child->flags |= MDLI_ANIMATE_HIDDEN;
  if (!(linkFlags & MODEL_LINK_OWN_OPACITY)) {
    child->flags |= MDLI_FOLLOW_OPACITY;
    SetOpacityTree(child, parent->targetOpacity);
  }
  if (!(linkFlags & MODEL_LINK_OWN_SEQUENCES)) {
    child->flags |= MDLI_FOLLOW_SEQUENCES;
    if (parent->current.seq)
      ModelSeqStartById(child, parent->current.seq->id, mode);
  }
  if (linkFlags & MODEL_LINK_WORLD_SPACE)
    child->flags |= MDLI_WORLD_SPACE_CHILD;
  parent->flags |= MDLI_DIRTY;
  child->flags |= parent->flags & MDLI_FULL_DETAIL;
  ModelBindCloudEmitters(parent, child, true);
}

void ModelUnlinkChild(ModelInstance* parent, u32 point, ModelInstance* child) {
  std::vector<ModelInstance*>& list = parent->actionPoints[point].children;
  auto it = std::find(list.begin(), list.end(), child);
  if (it == list.end())
    return;
  list.erase(it);
  ModelDropLink(parent, child);
}

void ModelDropLink(ModelInstance* parent, ModelInstance* child) {
  if (parent->permanentSpawn == child)
    parent->permanentSpawn = nullptr;
  ModelBindCloudEmitters(parent, child, false);
  child->flags &= ~(MDLI_LINKED | MDLI_ONE_SHOT | MDLI_FOLLOW_OPACITY | MDLI_FOLLOW_SEQUENCES |
                    MDLI_WORLD_SPACE_CHILD);
  child->flags |= MDLI_DIRTY;
  --parent->linkedCount;
  if (--child->m_refCount == 0)
    delete child;
}

void ModelUnlink(HModel parentHandle, u32 key, HModel childHandle) {
  ModelInstance* parent = ModelFromHandle(parentHandle);
  ModelInstance* child = ModelFromHandle(childHandle);
  const s32 p = ModelFindKeyPoint(parent, key);
  if (p >= 0 && (child->flags & MDLI_LINKED))
    ModelUnlinkChild(parent, u32(p), child);
}

void ModelGetExtent(HModel model, u32 index, float extent[3]) {
  ASSERT(index < 3 && extent);
  const float* e = ModelFromHandle(model)->skel->data.extents[index];
  extent[0] = e[0];
  extent[1] = e[1];
  extent[2] = e[2];
}

u32 ModelGetFileKind(HModel model) { return ModelFromHandle(model)->skel->data.kind; }
float ModelGetAnimValue(HModel model, u32 index) {
  if (index != MODEL_ANIM_VALUE_FADE_OUT)
    return 0;
  // A lightning record is 48 bytes; its lifetime range (low, high) is at 8.
  const MdlGeometry& g = ModelFromHandle(model)->geom->data;
  float longest = 0;
  for (u32 i = 0; i < g.lightningCount; ++i)
    longest = std::max(longest, ByteGetFloat(g.lightnings + 48 * size_t(i) + 12));
  return longest;
}

u32 ModelGetFileFlags(HModel model) { return ModelFromHandle(model)->skel->data.skeletonFlags; }
float ModelGetFileScale(HModel model) {
  const float s = ModelFromHandle(model)->skel->data.scale;
  return s == 0 ? 1.0f : s;
}

void ModelSetOpacity(HModel model, u8 opacity) { SetOpacityTree(ModelFromHandle(model), opacity); }
u8 ModelGetOpacity(HModel model) { return ModelFromHandle(model)->targetOpacity; }

void ModelApplyOpacity(ModelInstance* inst, u8 opacity) {
  const u8 old = inst->appliedOpacity;
  inst->appliedOpacity = opacity;
  // The submodel colours carry the opacity as their alpha.
  if (old != opacity)
    inst->flags |= MDLI_MATERIALS_DIRTY;
  if (!(inst->flags & MDLI_VALID) || (old == 255) == (opacity == 255))
    return;
  const u32 set = (opacity == 255 || (inst->flags & MDLI_PARTIAL_KEEPS_SET0)) ? 0 : 1;
  for (u32 i = 0; i < inst->componentMaterials.size(); ++i) {
    HGrMaterial m = inst->materialSets[set][inst->componentMaterials[i]];
    ASSERT(m);
    GrModelSetSubmodelMaterial(inst->grModel, i, m);
  }
}

void ModelSetFadeDistance(HModel model, float distance) {
  ModelInstance* inst = ModelFromHandle(model);
  const MdlSkeleton& k = inst->skel->data;
  if (!(k.skeletonFlags & MDL_SKELETON_FLAG_IMPOSTOR) || !(inst->flags & MDLI_VALID))
    return;
  if (distance == 0)
    distance = k.fadeDistance;
  inst->fadeDistanceSq = distance * std::fabs(distance);
  if (distance == INF)
    inst->flags = (inst->flags & ~MDLI_FADES) | MDLI_DIRTY;
  else if (inst->impostor)
    inst->flags |= MDLI_FADES;
}

void ModelSetPosition(HModel model, const Coord3f& position, const Coord3f& forward,
                      const Coord3f& up) {
  ModelInstance* inst = ModelFromHandle(model);
  float f = 0, u = 0;
  const bool fOk = IsUnit(forward, &f), uOk = IsUnit(up, &u);
  if (!fOk || !uOk) {
    LogPrintf(2, u"ModelSetPosition: Invalid forward(%f,%f,%f) mag %f or up(%f,%f,%f) mag %f",
              forward.x, forward.y, forward.z, f, up.x, up.y, up.z, u);
    Place(inst, position, {0, 1, 0}, {0, 0, -1}, true);
    return;
  }
  Place(inst, position, forward, up, true);
}

void ModelSetPositionFacing(HModel model, const Coord3f& position, const Coord3f& forward) {
  float f = 0;
  if (!IsUnit(forward, &f))
    LogPrintf(2, u"ModelSetPosition: Invalid forward(%f,%f,%f)", forward.x, forward.y, forward.z);
  Place(ModelFromHandle(model), position, forward, {0, 0, -1}, true);
}

void ModelSetTranslation(HModel model, const Coord3f& position) {
  Place(ModelFromHandle(model), position, {0, 1, 0}, {0, 0, -1}, false);
}

void ModelSetScale(HModel model, float scale) {
  ASSERT(scale > 0 && scale < 10000.0f);
  ModelInstance* inst = ModelFromHandle(model);
  inst->scale = scale;
  inst->flags |= MDLI_DIRTY;
}

float ModelGetScale(HModel model) { return ModelFromHandle(model)->scale; }

void ModelLoadWorldTransform(ModelInstance* inst, bool set) {
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  const Coord3f& p = inst->position;
  if (inst->flags & MDLI_ORIENTED) {
    GrRow rows[3];
    ModelBuildOrientation(p, inst->forward, inst->up, 1.0f, rows);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
  } else {
    GrTransformTranslate(GR_TRANSFORM_WORLD, p);
  }
  if (inst->scale != 1.0f)
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, inst->scale);
  if (set) {
    GrModelSetWorldTransform(inst->grModel, 0);
    if (inst->effectModel)
      GrModelSetWorldTransform(inst->effectModel, 0);
  }
}

void ModelChooseDetail(ModelInstance* inst, u32 renderFlags) {
  if (!(inst->flags & MDLI_VALID) || (renderFlags & MODEL_RENDER_FIXED_DETAIL))
    return;
  u32 level = 1;
  if (!s_fullDetail && !(inst->flags & MDLI_FULL_DETAIL)) {
    const Coord3f& eye = ModelTopView().eye;
    const Coord3f d{inst->position.x - eye.x, inst->position.y - eye.y, inst->position.z - eye.z};
    const float* e = inst->skel->data.extents[0];
    const float size = std::max(e[1] - e[2], 2 * e[0]);
    const float dist = (d.x * d.x + d.y * d.y + d.z * d.z) * 72.0f / size;
    level = dist < NEAR_DETAIL ? 1 : dist < MID_DETAIL ? 2 : 4;
  }
  if ((inst->state & MDLS_DETAIL_MASK) == level)
    return;
  inst->state = (inst->state & ~MDLS_DETAIL_MASK) | level;
  const TArray<MdlGeosetHdr>& sets = inst->geom->data.geosets;
  const std::vector<HGrGeoset>& handles = inst->geom->geosetLevels[level == 4 ? 2 : level - 1];
  for (u32 i = 0; i < sets.Count(); ++i) {
    if (sets[i].flags & 1)
      GrModelSetSubmodelEnabled(inst->grModel, i, level < 4);
    GrModelSetSubmodelGeoset(inst->grModel, i, handles[i]);
  }
  inst->flags |= MDLI_DIRTY;
}

bool ModelFadeTestRuns(const ModelInstance* inst) {
  return (inst->flags & MDLI_FADES) && ModelImpostorsAreCreated() && !s_alwaysAnimate;
}

void ModelRender(HModel model, float seconds, ModelRenderList* list, u32 renderFlags) {
  ModelInstance* inst = ModelFromHandle(model);
  const s32 dt = Units(seconds);
  if (ModelFadeTestRuns(inst)) {
    if (ModelFadeTest(inst, list, renderFlags))
      return;
  } else if ((inst->flags & MDLI_FADES) && ModelImpostorsAreCreated() &&
             inst->targetOpacity != inst->appliedOpacity) {
    ModelApplyOpacity(inst, inst->targetOpacity);  // always animating
  }
  if (inst->flags & MDLI_VALID) {
    ModelChooseDetail(inst, renderFlags);
    const u32 geosets = inst->geom->data.geosets.Count();
    const bool geosetsOff =
        (renderFlags & MODEL_RENDER_NO_GEOSETS) || (inst->flags & MDLI_GEOSETS_DISABLED);
    if (geosetsOff != bool(inst->state & MDLS_GEOSETS_OFF)) {
      inst->state ^= MDLS_GEOSETS_OFF;
      for (u32 i = 0; i < geosets; ++i) GrModelSetSubmodelEnabled(inst->grModel, i, !geosetsOff);
    }
    const bool cloudsOff = renderFlags & MODEL_RENDER_NO_CLOUDS;
    if (cloudsOff != bool(inst->state & MDLS_CLOUDS_OFF)) {
      inst->state ^= MDLS_CLOUDS_OFF;
      for (u32 i = 0; i < inst->clouds.size(); ++i)
        GrModelSetSubmodelEnabled(inst->grModel, geosets + i, !cloudsOff);
    }
  }
  if ((inst->flags & 0xFC000000) && list) {
    ModelLoadWorldTransform(inst, true);
    ModelAnimateInstance(inst, dt, list, renderFlags);
  } else if (list) {
    ModelSubmitInstance(inst, list);
  }
}

void ModelUpdateAll(float seconds) {
  const s32 dt = Units(seconds);
  ModelImpostorsUpdate(s_modelTime);
  s_modelTime = ModelTimeAdd(s_modelTime, dt);
  ModelPreloadStep();
  ModelMaterialsPurge(dt);
  s_purgeUnits += dt;
  if (s_purgeUnits >= s32(PURGE_UNITS)) {
    s_purgeUnits = 0;
    ModelPurgeUnused();
  }
}

void ModelSetAlwaysAnimate(bool on) { s_alwaysAnimate += on ? 1 : -1; }
void ModelSetFullDetail(bool on) { s_fullDetail += on ? 1 : -1; }
void ModelSetFullAnimationRate(bool on) { s_fullAnimationRate += on ? 1 : -1; }

void ModelDestroyAll() {
  s_purgeUnits = 0;  // a new start counts its ten seconds afresh
  ModelPreloadDestroyAll();
  ModelFileDestroyIdle();
  ModelMaterialsShutdown();
}
