#include "engine/model/mdlpass.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlmaterials.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltracks.h"
#include "engine/model/mdlview.h"

namespace {

constexpr u32 KIND_ANIMATE_HIDDEN = 0x4;
constexpr u32 KIND_AT_PARENT_POSITION = 0x40;
constexpr u32 KIND_AT_PARENT_PLACEMENT = 0x80;
constexpr u32 KIND_CLOUD_LIKE = 0xF2;
constexpr u32 FLAGS_CHANGED = 0xFC000000;  // dirty and above

void AppendOwn(const ModelInstance* inst, ModelRenderList* list) {
  if (inst->appliedOpacity)
    list->push_back(inst->grModel);
  if (inst->effectModel)
    list->push_back(inst->effectModel);
}

void AnimateChildren(ModelInstance* inst, s32 dt, ModelRenderList* list, u32 renderFlags) {
  u32 acc = 0;
  for (u32 p = 0; p < inst->actionPoints.size(); ++p) {
    ModelActionPoint& ap = inst->actionPoints[p];
    for (u32 c = 0; c < ap.children.size();) {
      ModelInstance* child = ap.children[c];
      const u32 kind = child->skel->data.kind;
      if (!(ap.visible || (child->flags & MDLI_ANIMATE_HIDDEN) || (kind & KIND_ANIMATE_HIDDEN)) ||
          (child->flags & MDLI_WORLD_SPACE_CHILD)) {
        ++c;
        continue;
      }
      const u32 extra =
          ((renderFlags & MODEL_RENDER_NO_CLOUDS) && (kind & KIND_CLOUD_LIKE)) ? MODEL_RENDER_NOT_LISTED : 0;
      GrModelLoadTransform(child->grModel, 0);
      if (child->scale != 1.0f)
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, child->scale);
      child->position = inst->position;
      if (kind & (KIND_AT_PARENT_POSITION | KIND_AT_PARENT_PLACEMENT)) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        if (kind & KIND_AT_PARENT_POSITION) {
          GrTransformTranslate(GR_TRANSFORM_WORLD, inst->position);
        } else {
          GrRow rows[3];
          ModelBuildOrientation(inst->position, inst->forward, inst->up, 1.0f, rows);
          GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
        }
        GrModelSetWorldTransform(child->grModel, 0);
      }
      ModelChooseDetail(child, renderFlags | extra);
      const size_t before = list ? list->size() : 0;
      const u32 r = ModelAnimateInstance(child, dt, list, renderFlags | extra);
      if ((child->flags & MDLI_ONE_SHOT) && !(r & MDLI_DIRTY)) {
        ASSERT(!list || list->size() == before);
        ModelUnlinkChild(inst, p, child);  // the list shrank: same c next
        continue;
      }
      acc |= r;
      ++c;
    }
  }
  if (acc & FLAGS_CHANGED)
    inst->flags |= MDLI_DIRTY;
}

}  // namespace

void ModelBuildOrientation(const Coord3f& p, const Coord3f& f, const Coord3f& u, float s,
                           GrRow rows[3]) {
  const Coord3f r{f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
  rows[0] = {-r.x * s, r.y * s, -r.z * s, p.x};
  rows[1] = {-f.x * s, f.y * s, -f.z * s, p.y};
  rows[2] = {-u.x * s, u.y * s, -u.z * s, p.z};
}

bool ModelFadeTest(ModelInstance* inst, ModelRenderList* list, u32 renderFlags) {
  const ModelView& view = ModelTopView();
  float dir[2] = {inst->position.x - view.eye.x, inst->position.y - view.eye.y};
  // A model straight below or above the eye has no horizontal direction.
  float lengthSq = dir[0] * dir[0] + dir[1] * dir[1];
  if (lengthSq > 0) {
    MathFastRsqrt(&lengthSq);
    dir[0] *= lengthSq;
    dir[1] *= lengthSq;
  }
  bool decided = false;
  const bool drawImpostor = ModelImpostorPrepare(inst->impostor, view.eye, inst->fadeDistanceSq,
                                                 ModelTimeNow(), renderFlags, &decided);
  const s32 fade = ModelImpostorGetFade(inst->impostor);
  if (decided && fade == 0) {
    if (inst->targetOpacity != inst->appliedOpacity)
      ModelApplyOpacity(inst, inst->targetOpacity);
    return false;
  }
  if (!drawImpostor || !((inst->state & MDLS_READY) || ModelMaterialsAreReady(inst)))
    return false;
  if (!list)
    return true;
  HGrModel quad = ModelImpostorGetModel(inst->impostor);
  ASSERTMSG(quad, "impostor");
  list->push_back(quad);
  ModelImpostorSetTransform(inst->impostor, view.billboard, dir[0], dir[1], inst->scale);
  if (renderFlags & MODEL_RENDER_KEEP_OPACITY)
    return true;
  u8 modelAlpha = 0;
  if (ModelImpostorSplitAlpha(inst->impostor, inst->targetOpacity, &modelAlpha))
    return true;
  ModelApplyOpacity(inst, modelAlpha);
  return false;
}

void ModelSubmitInstance(ModelInstance* inst, ModelRenderList* list) {
  AppendOwn(inst, list);
  if (!(inst->flags & MDLI_VALID) || !inst->linkedCount)
    return;
  for (ModelActionPoint& ap : inst->actionPoints)
    if (ap.visible)
      for (ModelInstance* child : ap.children) ModelSubmitInstance(child, list);
}

void ModelAnimatePose(ModelInstance* inst, float w) {
  const MdlSkeleton& k = inst->skel->data;
  const u32 boneCount = k.bones.Count();
  // The keys and pivots come from the skeleton of each sequence (a lineage
  // record has this skeleton's bone count); what a bone carries (lights,
  // action points, its place in the stack) is the model's own.
  const MdlBone* bones = boneCount ? &k.bones[0] : nullptr;
  const MdlBone* bonesA = boneCount ? &inst->skel->SequenceSkeleton(inst->current.seq).bones[0] : nullptr;
  const MdlBone* bonesB =
      boneCount && w != 0 ? &inst->skel->SequenceSkeleton(inst->blending.seq).bones[0] : bonesA;
  const s32 timeA = inst->current.time;
  const s32 timeB = w != 0 ? inst->blending.time : timeA;
  const bool effectBones = inst->effectModel && (inst->flags & MDLI_EFFECT_MODEL_BONES);
  u32 worldIndex = 0, point = 0, light = 0, cloudEmitter = 0, streakEmitter = 0, deformer = 0;
  // An effect record the build refused (or a cloud emitter's transform)
  // may have counted transforms the graphics model does not hold.
  const u32 placed =
      std::min(inst->worldCount, IGrCombinerWorldCount(IGrModelFromHandle(inst->grModel)));
  for (u32 i = 0; i < boneCount; ++i) {
    const MdlBone& bone = bones[i];
    GrTransformDiscardPushes(GR_TRANSFORM_WORLD, bone.flags & MDL_BONE_POPCOUNT_MASK);
    if (deformer < inst->deformers.size() && inst->deformers[deformer].bone == i) {
      // Each deformer of the bone multiplies in its blend with the main
      // pose; sub-skeleton sequences use this skeleton's bones.
      for (; deformer < inst->deformers.size() && inst->deformers[deformer].bone == i; ++deformer) {
        const ModelDeformerEntry& d = inst->deformers[deformer];
        const MdlBone& driver = inst->skel->SequenceSkeleton(d.slot.seq).bones[i];
        BoneApplyBlended(GR_TRANSFORM_WORLD, timeA, d.slot.time, d.weight, bonesA[i], driver);
      }
    } else if (w != 0) {
      BoneApplyBlended(GR_TRANSFORM_WORLD, timeA, timeB, w, bonesA[i], bonesB[i]);
    } else {
      BoneApplyKeys(GR_TRANSFORM_WORLD, timeA, bonesA[i]);
    }
    if (bone.flags & MDL_BONE_LIGHT)
      ModelPlaceLight(inst, light++);
    if (const u32 points = (bone.flags & MDL_BONE_ACTIONPOINT_MASK) >> MDL_BONE_ACTIONPOINT_SHIFT)
      ModelAnimateActionPoints(inst, points, &point, &cloudEmitter, &streakEmitter);
    const Coord3f& pivot = bonesA[i].pivot;
    GrTransformTranslate(GR_TRANSFORM_WORLD, {-pivot.x, -pivot.y, -pivot.z});
    // Bones beyond the transforms the geometry uses place nothing.
    if (!(bone.flags & MDL_BONE_ANCESTOR_ONLY) && worldIndex < placed) {
      GrModelSetWorldTransform(inst->grModel, worldIndex);
      if (effectBones)
        GrModelSetWorldTransform(inst->effectModel, worldIndex);
      ++worldIndex;
    }
  }
  if (k.finalPopCount)
    GrTransformPop(GR_TRANSFORM_WORLD, k.finalPopCount);
  ModelAnimateTextures(inst, w);
}

u32 ModelAnimateInstance(ModelInstance* inst, s32 dt, ModelRenderList* list, u32 renderFlags) {
  if (inst->flags & MDLI_SOUNDS)
    ModelUpdateSounds(inst);
  if (!(inst->flags & MDLI_VALID) || !(inst->flags & (MDLI_DIRTY | MDLI_ANIMATED_PARTS))) {
    if (list) {
      GrModelSetWorldTransform(inst->grModel, 0);
      if (!(renderFlags & MODEL_RENDER_NOT_LISTED))
        AppendOwn(inst, list);
    }
    return inst->flags;
  }
  if (list)
    inst->flags &= ~MDLI_DIRTY;
  const float w = ModelAnimAdvance(inst, dt);
  // A one-shot child whose clock has stopped stays only while its
  // particles still show.
  if ((inst->flags & (MDLI_DIRTY | MDLI_ONE_SHOT)) == MDLI_ONE_SHOT) {
    if (ModelStopEmitters(inst, true) == 0.0f)
      return inst->flags;
    inst->flags |= MDLI_DIRTY;
  }
  if (!list)
    return inst->flags;
  if (!(inst->state & MDLS_READY)) {
    if (ModelMaterialsAreReady(inst)) {
      inst->state |= MDLS_READY;
      inst->fadeStart = ModelTimeNow();
    } else {
      inst->state |= MDLS_FADING_IN;
    }
  }
  if (inst->fadeStart && (inst->state & MDLS_FADING_IN)) {
    float a = inst->targetOpacity / 255.0f;
    const s32 since = ModelTimeSince(ModelTimeNow(), inst->fadeStart);
    if (since < MODEL_FADE_IN_UNITS)
      a = a * float(since) / float(MODEL_FADE_IN_UNITS);
    else
      inst->state &= ~MDLS_FADING_IN;
    ModelApplyOpacity(inst, u8(a * 255));
  } else if (inst->targetOpacity != inst->appliedOpacity &&
             (!ModelFadeTestRuns(inst) || ModelImpostorGetFade(inst->impostor) < 0)) {
    // While an impostor cross-fades, the fade test sets the opacity.
    ModelApplyOpacity(inst, inst->targetOpacity);
  }
  if (!(renderFlags & MODEL_RENDER_NOT_LISTED) && (inst->state & MDLS_READY))
    AppendOwn(inst, list);
  ModelAnimatePose(inst, w);
  inst->flags |= MDLI_POSED;
  ModelAnimateColors(inst);
  ModelAnimateConstants(inst);
  ModelAnimateVisibility(inst);
  if (ModelAnimateClouds(inst, dt))
    inst->flags |= MDLI_CLOUDS_BUSY;
  else
    inst->flags &= ~MDLI_CLOUDS_BUSY;
  ModelAnimateCloth(inst, dt, !(renderFlags & MODEL_RENDER_FIXED_DETAIL));
  ModelAnimateLightning(inst, dt);
  ModelAnimateStreaks(inst, dt);
  ModelAnimateLights(inst, inst->current.time);
  if (inst->linkedCount)
    AnimateChildren(inst, dt, list, renderFlags);
  return inst->flags;
}
