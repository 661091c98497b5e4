// Drawing props: their models are created on the first draw, rendered into
// the map's model lists by the two passes, and props standing between the
// camera and what it looks at fade to a fifth of their opacity.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grpostproc.h"
#include "engine/gr/grtexture.h"
#include "engine/map/cubemap/mapcube.h"
#include "engine/map/props/props.h"
#include "engine/model/mdlcluster.h"
#include "engine/model/mdleffectmodel.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdlworld.h"

namespace {

constexpr u32 BLIT_TEXTURE = 3;     // the prop's own texture file
constexpr u32 BLIT_CUBE_MAP = 4;    // the nearest cube map
constexpr u32 BLIT_REFLECTION = 5;  // the water reflection target
constexpr u32 REFLECTION_TARGET = 3;
constexpr u32 PROP_RENDER_GROUP = 3;
constexpr u32 MODEL_CREATE_PROP_40 = 0x40;
constexpr u32 MODEL_FILE_NO_OCCLUSION_FADE = 0x40;  // model file flag: never fade when in the way
constexpr u32 NO_MODE = 7;  // the previous mode of a new model

Coord3f IVec(const PropVec3& v) {
  return {v.x, v.y, v.z};
}

// Whether the camera's look passes through the prop: its ground circle
// crossed by the look's ground segment, then one of its graphics models of
// this frame hit by the look ray within the camera distance.
bool IOccluded(Props* props, const IProps::Prop* prop) {
  const PropVec3& u = props->unitLook;
  const float lengthSq = u.x * u.x + u.y * u.y + u.z * u.z;
  if (lengthSq < 0.8f || lengthSq > 1.2f) {
    // The eye on the look-at point gives no look: nothing is in the way.
    // Logged once until a look arrives, not once per prop and frame.
    if (!props->lookLogged) {
      const PropVec3& p = props->cameraPosition;
      LogPrintfAnsi(2, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", double(u.x), double(u.y),
                    double(u.z), double(p.x), double(p.y), double(p.z),
                    double(props->cameraDistance));
      props->lookLogged = true;
    }
    return false;
  }
  props->lookLogged = false;
  const float origin[2] = {props->cameraPosition.x, props->cameraPosition.y};
  const float look[2] = {props->look.x, props->look.y};
  const float centre[2] = {prop->position.x, prop->position.y};
  if (!MathIntersectSegmentCircle(origin, look, centre, prop->modelData->radius))
    return false;
  const Coord3f from = IVec(props->cameraPosition);
  const Coord3f direction = IVec(u);
  for (u32 i = 0; i < prop->grCount; ++i) {
    float nearest = props->cameraDistance;
    if (GrModelIntersectRay(props->grModels[prop->grIndex + i], from, direction, 0.0f, &nearest,
                            0))
      return true;
  }
  return false;
}

void IAppend(TArray<HHandle>* list, const ModelRenderList& models, u32 first, u32 count) {
  if (count)
    list->AppendRun(models.data() + first, count);
}

// The effect model a display mode shows on a prop: modes 0 to 2 show its
// collision data unless the prop's flags leave that data out, 3 and 4 the
// lights and sound events of every prop, 5 and 6 nothing.
u32 IVisModeEffectModel(u32 propFlags, u32 mode) {
  switch (mode) {
    case 0:
      return (propFlags & PROP_FLAG_NO_OUTLINE) ? MODEL_EFFECT_MODEL_NONE
                                                : MODEL_EFFECT_MODEL_WALLS;
    case 1:
      return (propFlags & PROP_FLAG_SEE_THROUGH) ? MODEL_EFFECT_MODEL_NONE
                                                 : MODEL_EFFECT_MODEL_PLANES;
    case 2:
      return (propFlags & (PROP_FLAG_NO_OUTLINE | PROP_FLAG_SEE_THROUGH))
                 ? MODEL_EFFECT_MODEL_NONE
                 : MODEL_EFFECT_MODEL_COLLISION;
    case 3:
      return MODEL_EFFECT_MODEL_LIGHTS;
    case 4:
      return MODEL_EFFECT_MODEL_SOUNDS;
    default:
      return MODEL_EFFECT_MODEL_NONE;
  }
}

}  // namespace

void PropApplyVisMode(IProps::Prop* prop, u32 previous, u32 mode) {
  ASSERTMSG(prop && prop->model, "prop->model");
  if (previous == 5)
    ModelSetMaterialState(prop->model, 0);
  if (mode == 5)
    ModelSetMaterialState(prop->model, 2);
  ModelSetEffectModel(prop->model, IVisModeEffectModel(prop->flags, mode));
}

void PropCreateModel(Props* props, IProps::Prop* prop) {
  ASSERTMSG(props, "props");
  ASSERTMSG(!prop->model, "!prop->model");
  HGrTexture textures[MODEL_NUM_TEX_BLITIDS] = {};
  if (!prop->textureName.empty())
    textures[BLIT_TEXTURE] = GrTextureCreateFromFile(prop->textureName.c_str(), 0);
  if (prop->flags & PROP_FLAG_CUBE_MAP) {
    const float at[3] = {prop->position.x, prop->position.y, prop->position.z};
    if (HGrTexture cube = MapGetNearestCubeMap(at))
      textures[BLIT_CUBE_MAP] = HandleDuplicate(cube);
  }
  if (prop->flags & PROP_FLAG_REFLECTION) {
    if (HHandle target = PostProcGetRenderTarget(REFLECTION_TARGET))
      textures[BLIT_REFLECTION] = HandleDuplicate(target);
  }
  // Props that never fade with distance (always drawn, or named by the
  // game) are created without a fade distance.
  u32 flags = (prop->flags & PROP_FLAG_MODEL_40) ? MODEL_CREATE_PROP_40 : 0;
  if (prop->flags & (PROP_FLAG_ALWAYS | PROP_FLAG_NO_FADE))
    flags |= MODEL_CREATE_NO_FADE;
  prop->model =
      ModelCreateEx(prop->modelData->name.c_str(), IVec(prop->position), flags, textures);
  ModelPlayAnimation(prop->model, prop->animationSequence, prop->animationFlags);
  // A callback takes the texture over; the colour applies only without one.
  if (prop->callbackIndex != 0)
    PropApplyTexture(props, prop, true);
  else if (prop->colorIndex != 0)
    PropApplyTexture(props, prop, false);
  PropApplyVisMode(prop, NO_MODE, props->visMode);
  for (HGrTexture texture : textures)
    HandleCloseSafe(texture);

  PropModelData* data = prop->modelData;
  if (!(data->flags & PROP_MODEL_EXTENTS_READ)) {
    float extent[3];
    ModelGetExtent(prop->model, 0, extent);
    data->radius = extent[0];
    data->topHeight = extent[1];
    data->bottomHeight = extent[2];
    if (ModelGetFileRecordFlags(prop->model) & MODEL_FILE_NO_OCCLUSION_FADE)
      data->flags |= PROP_MODEL_NO_OCCLUSION_FADE;
    data->flags |= PROP_MODEL_EXTENTS_READ;
  }
  ModelSetPosition(prop->model, IVec(prop->position), IVec(prop->forward), IVec(prop->up));
  if (prop->scale != 1.0f)
    ModelSetScale(prop->model, prop->scale);
  const float radius = data->radius * prop->scale;
  if (props->partition.IsCreated() && std::isfinite(prop->position.x) &&
      std::isfinite(prop->position.y) && std::isfinite(radius))
    props->partition.InsertCircle(prop, prop->position.x, prop->position.y, radius);
  ModelSetRenderGroup(prop->model, PROP_RENDER_GROUP);
}

void PropRender(Props* props, bool reflection, float dt, u32 tick, TArray<HHandle>* models,
                TArray<HHandle>* extraModels) {
  ASSERTMSG(props, "props");
  HHandle target = PostProcGetRenderTarget(REFLECTION_TARGET);
  if (target != props->reflectionTexture) {
    props->reflectionTexture = target;
    for (IProps::Prop* prop : props->propArray)
      if ((prop->flags & PROP_FLAG_REFLECTION) && prop->model)
        ModelSetTexture(prop->model, BLIT_REFLECTION, target);
  }
  if (reflection)
    PropRenderReflection(props, dt, tick, models);
  else
    PropRenderMain(props, dt, tick, models, extraModels);
}

u32 PropRenderMain(Props* props, float dt, u32 tick, TArray<HHandle>* models,
                   TArray<HHandle>* extraModels) {
  ASSERTMSG(props, "props");
  ASSERTMSG(models, "models");
  ++props->frameCounter;
  props->grModels.clear();
  // Identical animated props next to each other do not move in step.
  u32 rate = tick % PROP_RATE_COUNT;
  u32 drawn = 0;
  for (IProps::Prop* prop : props->mainList) {
    // A prop drawn always joins the partition too once it has a model, so
    // it can be listed twice: it is drawn, animated and faded once.
    if (prop->renderStamp == props->frameCounter)
      continue;
    ++drawn;
    if (!prop->model)
      PropCreateModel(props, prop);
    prop->grIndex = u32(props->grModels.size());
    // A prop listed twice in a frame animates once.
    const float time = prop->lastTick == tick ? 0.0f : dt * PROP_RATE_FACTORS[rate];
    ModelRender(prop->model, time, &props->grModels, 0);
    rate = (rate + 1) % PROP_RATE_COUNT;
    prop->grCount = u32(props->grModels.size()) - prop->grIndex;
    prop->lastTick = tick;
    prop->renderStamp = props->frameCounter;
    PropUpdateOpacity(props, dt, prop);
    IAppend(models, props->grModels, prop->grIndex, prop->grCount);
    if (extraModels && (prop->flags & PROP_FLAG_REFLECTION))
      IAppend(extraModels, props->grModels, prop->grIndex, prop->grCount);
  }
  return drawn;
}

void PropRenderReflection(Props* props, float dt, u32 tick, TArray<HHandle>* models) {
  ASSERTMSG(props, "props");
  ASSERTMSG(models, "models");
  ModelRenderList& drawn = props->reflectionModels;
  ++props->reflectionCounter;
  for (IProps::Prop* prop : props->reflectionList) {
    if (prop->reflectionRenderStamp == props->reflectionCounter)
      continue;  // listed twice
    prop->reflectionRenderStamp = props->reflectionCounter;
    if (!prop->model)
      PropCreateModel(props, prop);
    drawn.clear();
    ModelRender(prop->model, prop->lastTick == tick ? 0.0f : dt, &drawn, MODEL_RENDER_FIXED_DETAIL);
    prop->lastTick = tick;
    IAppend(models, drawn, 0, u32(drawn.size()));
  }
}

void PropUpdateOpacity(Props* props, float dt, IProps::Prop* prop) {
  ASSERTMSG(props, "props");
  const PropModelData* data = prop->modelData;
  const bool occluded = !props->occlusionOff && !(data->flags & PROP_MODEL_NO_OCCLUSION_FADE) &&
                        data->topHeight > PROP_FADE_MIN_TOP && IOccluded(props, prop);
  float o = prop->opacity;
  float& hold = prop->opacityHold;
  if (occluded) {
    if (hold != 0.0f) {
      hold = std::max(hold - dt, 0.0f);
    } else {
      o -= 2.0f * dt;
      if (o <= PROP_OPACITY_MIN)
        o = PROP_OPACITY_MIN;
    }
  } else if (hold < PROP_OPACITY_REARM) {
    hold = std::min(hold + dt, PROP_OPACITY_REARM);
  } else {
    o += 4.0f * dt;
    if (o >= 1.0f) {
      o = 1.0f;
      hold = PROP_OPACITY_HOLD;
    }
  }
  if (o != prop->opacity) {
    prop->opacity = o;
    ModelSetOpacity(prop->model, u8(MathRoundToUnsigned(o * 255.0f)));
  }
}
