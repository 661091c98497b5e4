// Model instances (HModel, access key 'mdl '): one placed, drawable copy of a
// model file. An instance shares its file's geometry and skeleton records
// (mdlcache.h) and owns one graphics model whose submodels are the file's
// components, its sequence clocks and the action points other instances
// hang on. Game code reaches models only through these calls; a file that
// fails to load still gives a working handle that draws a small ring
// placeholder (ModelIsReady answers false).
//
// Model time is an integer count of 1/100000 s; calls taking seconds
// truncate seconds x 100000 toward zero. Unknown handles and scales outside
// (0, 10000) assert. Frame thread only; the reference count is atomic.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

using HModel = HHandle;

constexpr u32 MODEL_ACCESS_KEY = HandleKey("mdl ");
constexpr u32 MODEL_NUM_TEX_BLITIDS = 6;
constexpr u32 MODEL_UNITS_PER_SECOND = 100000;

// Creation flags.
constexpr u32 MODEL_CREATE_NO_FADE = 0x2;
constexpr u32 MODEL_CREATE_NO_SOUNDS = 0x4;
constexpr u32 MODEL_CREATE_FULL_DETAIL = 0x10;
constexpr u32 MODEL_CREATE_READY = 0x20;

// Link flags.
constexpr u32 MODEL_LINK_ONE_SHOT = 0x1;
constexpr u32 MODEL_LINK_OWN_OPACITY = 0x2;
constexpr u32 MODEL_LINK_ANIMATE_HIDDEN = 0x4;
constexpr u32 MODEL_LINK_WORLD_SPACE = 0x8;
constexpr u32 MODEL_LINK_OWN_SEQUENCES = 0x10;

// Render flags.
constexpr u32 MODEL_RENDER_KEEP_OPACITY = 0x1;
constexpr u32 MODEL_RENDER_FIXED_DETAIL = 0x2;
constexpr u32 MODEL_RENDER_NO_CLOUDS = 0x4;
constexpr u32 MODEL_RENDER_NOT_LISTED = 0x8;
constexpr u32 MODEL_RENDER_NO_GEOSETS = 0x10;

using ModelRenderList = std::vector<HGrModel>;

HModel ModelCreate(const char16_t* fileName, const Coord3f& position);
// textures: MODEL_NUM_TEX_BLITIDS handles (null entries skipped) or null.
HModel ModelCreateEx(const char16_t* fileName, const Coord3f& position, u32 flags,
                     const HGrTexture* textures);

bool ModelIsReady(HModel model);
bool ModelIsAnimated(HModel model);
// The graphics model (a borrowed handle).
HGrModel ModelGetGrModel(HModel model);

// Hangs the child on the parent's first key point with the key.
void ModelLink(HModel parent, u32 key, HModel child, u32 linkFlags);
void ModelUnlink(HModel parent, u32 key, HModel child);
u32 ModelGetLinkedCount(HModel model);

void ModelGetExtent(HModel model, u32 index, float extent[3]);
u32 ModelGetFileKind(HModel model);
float ModelGetFileScale(HModel model);
u32 ModelGetFileFlags(HModel model);
// Values of the model's animation state. Index 1 (MODEL_ANIM_VALUE_FADE_OUT)
// is the time in seconds the model's effects take to die out once it is
// let go: the longest lifetime of its lightnings, 0 without any. Other
// indexes answer 0.
constexpr u32 MODEL_ANIM_VALUE_FADE_OUT = 1;
float ModelGetAnimValue(HModel model, u32 index);

void ModelSetOpacity(HModel model, u8 opacity);
u8 ModelGetOpacity(HModel model);
// Only for a valid model whose file allows impostors: 0 restores the
// file's fade distance, +infinity stops the fading; the square is kept
// with the distance's sign.
void ModelSetFadeDistance(HModel model, float distance);
void ModelSetPosition(HModel model, const Coord3f& position, const Coord3f& forward,
                      const Coord3f& up);
void ModelSetPositionFacing(HModel model, const Coord3f& position, const Coord3f& forward);
void ModelSetTranslation(HModel model, const Coord3f& position);
void ModelSetScale(HModel model, float scale);
float ModelGetScale(HModel model);

// Animates the model (and its linked children) and appends their graphics
// models to the list; null only brings the animation up to date.
void ModelRender(HModel model, float seconds, ModelRenderList* list, u32 renderFlags);
// Once per frame: advances model time and purges unused file records every
// ten seconds of it.
void ModelUpdateAll(float seconds);
s32 ModelGetTime();
// Model time counts 100,000 units a second in 32 bits, so it wraps after
// about six hours of play. Steps and spans are taken modulo 2^32: a span
// across the wrap comes out as the time that really passed.
inline s32 ModelTimeAdd(s32 time, s32 units) { return s32(u32(time) + u32(units)); }
inline s32 ModelTimeSince(s32 now, s32 start) { return s32(u32(now) - u32(start)); }
void ModelSetAlwaysAnimate(bool on);
void ModelSetFullDetail(bool on);
// The model shader quality (0 lowest, 1 shader materials where the device
// offers them); a change drops every unused material set at once.
u32 ModelGetShaderQuality();
void ModelSetShaderQuality(u32 quality);
// Counted switch: while on (more ons than offs) every model animates at the
// full rate whatever its distance.
void ModelSetFullAnimationRate(bool on);
// Shutdown: destroys every unused file record.
void ModelDestroyAll();

// Materials and textures of an instance (mdlmaterials.cpp).
// Replaces blit texture `blitId` (< MODEL_NUM_TEX_BLITIDS; null gives back
// the geometry's default) and rebuilds the instance's materials.
void ModelSetTexture(HModel model, u32 blitId, HGrTexture texture);
// Effect ids 0..255, at most four per instance, kept in descending order.
void ModelAddEffect(HModel model, u32 id);
void ModelRemoveEffect(HModel model, u32 id);
u32 ModelGetEffectKey(HModel model);
// 0 normal, 1 mip-level view, 2 complexity view; false for other states.
bool ModelSetMaterialState(HModel model, u32 state);
void ModelSetMaterialParam(HModel model, u32 index, const float value[4]);
