// The skill image control and the shared skill icon cache.
#include "game/ui/game/controls/gmctlskimage.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/controls/gmctlskimageeffect.h"
#include "game/ui/uiapi.h"

// The two icon materials (kMaterial_skicon, kMaterial_skicongrey), made by
// qvmatc from the sources beside this file.
#include "game/ui/game/controls/gmctlskimage_data.inc"

// Named after the file: the library's files compile in batches.
namespace gmctlskimage_impl {

constexpr u32 SKILL_COUNT = 3433;
constexpr u32 KEY_NONE = 117;
constexpr u32 CELLS = 12;
constexpr u32 EFFECT_STYLES = 0x80;
constexpr u32 KEY_STYLES = 0x100;
constexpr u32 FRAMES_TEXTURE_FLAGS = 16;
constexpr u32 ICON_LAYER = GM_CTL_SKILL_IMAGE_ICON_LAYER;

// UI messages of the warn style.
constexpr u32 UI_MSG_AGENT_VIEW_STATE = 0x10000009;
constexpr u32 UI_MSG_AGENT_VIEW_CHANGED = 0x1000000a;
constexpr u32 UI_MSG_SELECTION_CHANGED = 0x10000020;
constexpr u32 UI_MSG_ITEM_EQUIP = 0x100000ed;
constexpr u32 UI_MSG_ITEM_UNEQUIP = 0x100000f0;

const u32 CELL_CORNERS[CELLS][2] = {{0, 56},  {56, 56},  {112, 56}, {168, 56},
                                    {0, 112}, {56, 112}, {112, 0},  {168, 0},
                                    {0, 0},   {56, 0},   {112, 112}, {168, 112}};

struct Object {
  u32 m_frameId = 0;
  u32 desaturated = 0;
  HGrMaterial material = nullptr;
  HGrModel model = nullptr;
  u32 skill = 0;
  u32 m_skillIconFileId = 0;
  u32 highlight = 0;
  u32 agent = 0;
  u32 styles = 0;
};

// Class statics.
GmCtlTextureCache* s_iconTextureCache = nullptr;
u32 s_iconTextureCacheReferenceCount = 0;
HGrTexture sm_framesTexture = nullptr;
HGrTexture sm_desaturationFallbackTexture = nullptr;
HGrMaterial sm_emptySkillMaterial = nullptr;
HGrMaterial sm_emptySkillDesaturatedMaterial = nullptr;
HGrGeoset sm_iconGeosets[CELLS] = {};

Object* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Object*>(*hdr->param) : nullptr;
}

const ConstSkillData* SkillData(u32 skill) {
  return skill && skill < SKILL_COUNT ? ConstSkillGetData(skill) : nullptr;
}

HGrMaterial MakeMaterial(HGrTexture icon, bool desaturated) {
  const HGrTexture textures[3] = {icon, sm_framesTexture, sm_desaturationFallbackTexture};
  if (desaturated)
    return GrMaterialCreateFromData(u32(sizeof kMaterial_skicongrey), kMaterial_skicongrey, 3,
                                    textures, 0, nullptr, GM_CTL_SKILL_IMAGE_MATERIAL_FLAGS);
  return GrMaterialCreateFromData(u32(sizeof kMaterial_skicon), kMaterial_skicon, 2, textures, 0,
                                  nullptr, GM_CTL_SKILL_IMAGE_MATERIAL_FLAGS);
}

HGrGeoset MakeGeoset(u32 cell) {
  struct Vertex {
    float x, y, z, u0, v0, u1, v1;
  };
  const float cx = float(CELL_CORNERS[cell][0]), cy = float(CELL_CORNERS[cell][1]);
  const float u1a = (cx + 0.5f) / 256, u1b = (cx + 56 - 0.5f) / 256;
  const float v1bottom = (cy + 56 - 0.5f) / 256, v1top = (cy + 0.5f) / 256;
  Vertex v[4] = {{0, 0, 0, 0.0625f, 0.9375f, u1a, v1bottom},
                 {1, 0, 0, 0.9375f, 0.9375f, u1b, v1bottom},
                 {0, 1, 0, 0.0625f, 0.0625f, u1a, v1top},
                 {1, 1, 0, 0.9375f, 0.0625f, u1b, v1top}};
  u16 indices[6] = {0, 2, 1, 1, 2, 3};
  return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), v, 6, indices, 0);
}

void CacheAddRef() {
  if (s_iconTextureCacheReferenceCount++)
    return;
  ASSERTMSG(!s_iconTextureCache, "!Controls::SkillImage::s_iconTextureCache");
  s_iconTextureCache = GmCtlTextureCacheCreate();
}

void CacheRelease() {
  ASSERTMSG(s_iconTextureCacheReferenceCount,
            "Controls::SkillImage::s_iconTextureCacheReferenceCount");
  if (!s_iconTextureCacheReferenceCount || --s_iconTextureCacheReferenceCount)
    return;
  ASSERTMSG(s_iconTextureCache, "Controls::SkillImage::s_iconTextureCache");
  GmCtlTextureCacheDestroy(s_iconTextureCache);
  s_iconTextureCache = nullptr;
}

void ClassInit() {
  CacheAddRef();
  ASSERTMSG(!sm_desaturationFallbackTexture, "!sm_desaturationFallbackTexture");
  u32 texels[16];
  std::fill(texels, texels + 16, GM_CTL_SKILL_IMAGE_DESATURATION_FALLBACK);
  u8* bits = reinterpret_cast<u8*>(texels);
  sm_desaturationFallbackTexture = GrTextureCreate(&bits, GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, 0);
  char16_t name[3];
  FileIdToName(GM_CTL_SKILL_IMAGE_ART_FRAMES, name);
  sm_framesTexture = GrTextureCreateFromFile(name, FRAMES_TEXTURE_FLAGS);
  // Without a device (tools, tests of layouts) nothing is drawn: no
  // conversion either.
  if (GrDeviceExists() && GmCtlSkImageNeedsConversion(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS))) {
    const GmCtlTextureConversion conversion = {GrPixelFormat(15), 64, 64};
    GmCtlTextureCacheSetConversion(s_iconTextureCache, &conversion);
  }
  HGrTexture empty = nullptr;
  GmCtlTextureCacheAcquire(s_iconTextureCache, GM_CTL_SKILL_IMAGE_ART_EMPTY, &empty);
  sm_emptySkillDesaturatedMaterial = MakeMaterial(empty, true);
  sm_emptySkillMaterial = MakeMaterial(empty, false);
  HandleCloseSafe(empty);
  for (u32 i = CELLS; i-- > 0;)
    sm_iconGeosets[i] = MakeGeoset(i);
}

void ClassShutdown() {
  HandleCloseSafe(sm_desaturationFallbackTexture);
  sm_desaturationFallbackTexture = nullptr;
  if (s_iconTextureCache)
    GmCtlTextureCacheRelease(s_iconTextureCache, GM_CTL_SKILL_IMAGE_ART_EMPTY);
  HandleCloseSafe(sm_emptySkillMaterial);
  HandleCloseSafe(sm_emptySkillDesaturatedMaterial);
  sm_emptySkillMaterial = sm_emptySkillDesaturatedMaterial = nullptr;
  HandleCloseSafe(sm_framesTexture);
  sm_framesTexture = nullptr;
  for (u32 i = CELLS; i-- > 0;) {
    HandleCloseSafe(sm_iconGeosets[i]);
    sm_iconGeosets[i] = nullptr;
  }
  CacheRelease();
}

void CloseIcon(Object* o) {
  HandleCloseSafe(o->model);
  HandleCloseSafe(o->material);
  o->model = nullptr;
  o->material = nullptr;
}

void BuildIcon(Object* o) {
  if (!o->material) {
    if (o->skill && o->m_skillIconFileId && s_iconTextureCache) {
      HGrTexture icon = GmCtlTextureCacheGet(s_iconTextureCache, o->m_skillIconFileId);
      o->material = MakeMaterial(icon, o->desaturated != 0);
      HandleCloseSafe(icon);
    } else {
      HGrMaterial empty = o->desaturated ? sm_emptySkillDesaturatedMaterial : sm_emptySkillMaterial;
      o->material = empty ? static_cast<HGrMaterial>(HandleDuplicate(empty)) : nullptr;
    }
  }
  if (!o->model && o->material) {
    HHandle geoset = sm_iconGeosets[GmCtlSkImageFrameCell(o->skill, o->styles)];
    if (geoset) {
      o->model = GrModelCreate(1, &geoset, &o->material, nullptr, nullptr);
      if (o->model)
        GrModelSetLayer(o->model, 6);
    }
  }
}

u32 Child(const Object* o, u32 id) {
  return FrameGetChild(o->m_frameId, id);
}

struct ChildSpec {
  FrameProc proc;
  s32 layer;
};
const ChildSpec CHILDREN[GM_CTL_SKILL_IMAGE_CHILDREN] = {
    {&GmCtlSkEffectOverlayAProc, 8},   {&GmCtlSkEffectAdrenalineProc, 3},
    {&GmCtlSkCaptureProc, 14},         {&GmCtlSkEffectTimerBarProc, 2},
    {&GmCtlSkEffectUnavailableProc, 11}, {&GmCtlSkEffectOverlayBProc, 12},
    {&GmCtlSkEffectKeyProc, 10},       {&GmCtlSkEffectLoadingProc, 0},
    {&GmCtlSkEffectHoverProc, 13},     {&GmCtlSkEffectCyclingProc, 6},
    {&GmCtlSkEffectOverlayCProc, 9},   {&GmCtlSkEffectHighlightProc, 7},
    {&GmCtlSkEffectSweepProc, 4},      {&GmCtlSkEffectRequirementsProc, 1},
    {&GmCtlSkEffectSelectedProc, 5}};

// Creates the child when missing; true when it was created.
bool Create(Object* o, u32 id, void* createParam = nullptr) {
  if (Child(o, id))
    return false;
  const u32 styles = id == GM_CTL_SKILL_IMAGE_CHILD_KEY ? KEY_STYLES : EFFECT_STYLES;
  const u32 child = FrameCreate(o->m_frameId, styles, id, CHILDREN[id].proc, createParam, nullptr);
  if (!child)
    return false;
  FrameSetLayer(child, CHILDREN[id].layer);
  if (id != GM_CTL_SKILL_IMAGE_CHILD_CAPTURE)
    FrameSetMouseFlags(child, 0, u32(-1));
  return true;
}

bool Destroy(Object* o, u32 id) {
  const u32 child = Child(o, id);
  if (!child)
    return false;
  FrameDestroy(child);
  return true;
}

void Show(Object* o, u32 id, bool on) {
  if (on)
    Create(o, id);
  else
    Destroy(o, id);
}

void UpdateOverlays(Object* o) {
  u32 bits = 0;
  const u32 veil = Child(o, GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE);
  if (veil)
    bits = 2;
  if (const u32 sweep = Child(o, GM_CTL_SKILL_IMAGE_CHILD_SWEEP)) {
    FrameShow(sweep, bits == 0);
    if (bits == 0)
      bits = 8;
  }
  if (const u32 cycling = Child(o, GM_CTL_SKILL_IMAGE_CHILD_CYCLING)) {
    FrameShow(cycling, bits == 0);
    if (bits == 0)
      bits = 4;
  }
  if (const u32 fill = Child(o, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE)) {
    const bool shown = (bits & ~8u) == 0;
    FrameShow(fill, shown);
    if (shown)
      bits |= 1;
  }
  if (const u32 marks = Child(o, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS)) {
    u32 failed = 0;
    FrameSendMessage(marks, GM_CTL_SK_REQ_MSG_GET_FAILED, nullptr, &failed);
    if (failed)
      bits |= 0x10;
  }
  Show(o, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT, o->highlight && !bits);
}

void EvaluateRequirements(Object* o) {
  const ConstSkillData* data = SkillData(o->skill);
  const u32 provided = GmCtlSkImageProvidedMark(data ? o->skill : 0);
  // The target the skill needs.
  u32 target = GM_CTL_SK_MARK_NONE;
  bool targetFailed = false;
  if (o->agent && data && o->agent == CharCliAgentGetControlled()) {
    const u32 required = data->targetRequirements & 0x1F;
    if (required) {
      u32 satisfied = 0;
      const u32 selected = AvSelectGetTarget();
      if (selected && AvValidate(selected)) {
        const u32 allegiance = AvCharGetAllegiance(selected);
        if (allegiance == 2 || allegiance == 3) {
          const u32 plate = AvCharGetNameplateStyle(selected);
          const u32 status = AvCharGetStatusFlags(selected);
          satisfied |= plate == 3 ? 1 : plate == 1 ? 2 : plate == 2 ? 4 : 0;
          satisfied |= (status & 0x80) ? 8 : 0;
          satisfied |= (status & 0x800) ? 0x10 : 0;
        }
      }
      target = GmCtlSkImageTargetMark(required);
      targetFailed = (required & ~satisfied) != 0;
    }
  }
  // The weapon it needs.
  u32 weapon = GM_CTL_SK_WEAPON_NONE;
  bool weaponFailed = false;
  if (o->agent && data && data->weaponRequirements) {
    const u32 mask = data->weaponRequirements;
    weapon = GmCtlSkImageWeaponMark(mask);
    if (weapon != GM_CTL_SK_WEAPON_NONE && !MissionCliIsObserver()) {
      u32 visible = 0;
      const u32 item = ItemCliGetEquippedItem(o->agent, 0, &visible);
      const ItemCliData* itemData = item ? ItemCliGetData(item) : nullptr;
      const u32 bit = itemData ? GmCtlSkImageWeaponBit(itemData->type) : 0;
      weaponFailed = (mask & bit) == 0;
    }
  }
  u32 failed = 0;
  if (!(o->styles & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS)) {
    weapon = GM_CTL_SK_WEAPON_NONE;
  } else {
    if (!targetFailed)
      target = GM_CTL_SK_MARK_NONE;
    if (!weaponFailed)
      weapon = GM_CTL_SK_WEAPON_NONE;
    failed = (targetFailed || weaponFailed) ? 1 : 0;
  }
  if (provided == GM_CTL_SK_MARK_NONE && target == GM_CTL_SK_MARK_NONE &&
      weapon == GM_CTL_SK_WEAPON_NONE) {
    Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS);
    UpdateOverlays(o);
    return;
  }
  const bool created = Create(o, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS);
  GmCtlSkRequirements marks = {provided, target, weapon, failed};
  u32 changed = 0;
  if (const u32 child = Child(o, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS))
    FrameSendMessage(child, GM_CTL_SK_REQ_MSG_SET, &marks, &changed);
  if (changed || created)
    UpdateOverlays(o);
}

void SetSkill(Object* o, u32 skill) {
  if (skill >= SKILL_COUNT) {
    LogPrintfAnsi(2, "SkillImage: skill %u is past the skill table; the slot shows empty", skill);
    skill = 0;
  }
  if (skill == o->skill)
    return;
  o->skill = skill;
  CloseIcon(o);
  FrameClearContentLayers(o->m_frameId, 1u << ICON_LAYER);
  Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_LOADING);
  if (o->m_skillIconFileId && s_iconTextureCache)
    GmCtlTextureCacheRelease(s_iconTextureCache, o->m_skillIconFileId);
  o->m_skillIconFileId = 0;
  if (skill) {
    o->m_skillIconFileId = UiGetSkillIconFileId(skill);
    if (o->m_skillIconFileId && s_iconTextureCache)
      GmCtlTextureCacheAcquire(s_iconTextureCache, o->m_skillIconFileId, nullptr);
  }
  if (const u32 bar = Child(o, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR))
    FrameSendMessage(bar, GM_CTL_SK_TIMER_BAR_MSG_COLOUR,
                     FrameMsgValue(GmCtlSkImageTypeColour(skill, o->styles)), nullptr);
  EvaluateRequirements(o);
}

void Paint(Object* o, const FramePaintDoneMsg* done) {
  BuildIcon(o);
  if (o->model) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, Coord3f{done->width, done->height, 1});
    GrModelSetWorldTransform(o->model, 0);
    FrameAddModels(o->m_frameId, 1, &o->model, ICON_LAYER);
  }
  if (o->m_skillIconFileId && !FileIdExists(nullptr, o->m_skillIconFileId, 0) &&
      !Child(o, GM_CTL_SKILL_IMAGE_CHILD_LOADING)) {
    u32 file = o->m_skillIconFileId;
    Create(o, GM_CTL_SKILL_IMAGE_CHILD_LOADING, &file);
  }
}

void OnUiMessage(Object* o, u32 id, const void* msg) {
  if (!(o->styles & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS))
    return;
  const u32* words = static_cast<const u32*>(msg);
  switch (id) {
    case UI_MSG_AGENT_VIEW_STATE:
      if (words && words[0] == AvSelectGetTarget())
        EvaluateRequirements(o);
      return;
    case UI_MSG_AGENT_VIEW_CHANGED:
    case UI_MSG_SELECTION_CHANGED:
      EvaluateRequirements(o);
      return;
    case UI_MSG_ITEM_EQUIP:
    case UI_MSG_ITEM_UNEQUIP:
      // The item client keys an inventory by its owner: the agent.
      if (o->agent && words && words[0] == o->agent && words[2] == 0)
        EvaluateRequirements(o);
      return;
  }
}

}  // namespace gmctlskimage_impl

u32 GmCtlSkImageFrameCell(u32 skill, u32 styles) {
  using namespace gmctlskimage_impl;
  const ConstSkillData* d = SkillData(skill);
  if (!d)
    return 8;
  const bool elite = d->flags & 0x4;
  if (!(styles & GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME))
    return elite ? 9 : 8;
  switch (d->type) {
    case 4:
      return elite ? 5 : 4;
    case 6:
      if (d->profession == 10)
        return elite ? 11 : 10;
      return elite ? 3 : 2;
    case 8:
      return elite ? 1 : 0;
  }
  return elite ? 7 : 6;
}

u32 GmCtlSkImageTypeColour(u32 skill, u32 styles) {
  using namespace gmctlskimage_impl;
  const ConstSkillData* d = SkillData(skill);
  if (!d)
    return 0xFFFFFFFF;
  if (!(styles & GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME))
    return 0xFFC3C1BB;
  switch (d->type) {
    case 4:
      return 0xFFE93DB5;
    case 6:
      return d->profession == 10 ? 0xFFBE9F49 : 0xFFA8D438;
    case 8:
      return 0xFFDFB13E;
  }
  return 0xFF4E9C49;
}

u32 GmCtlSkImageProvidedMark(u32 skill) {
  using namespace gmctlskimage_impl;
  const ConstSkillData* d = SkillData(skill);
  if (!d)
    return GM_CTL_SK_MARK_NONE;
  switch (d->combo) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 0;
  }
  switch (d->type) {
    case 4:
      return 4;
    case 6:
      return 3;
    case 25:
      return 5;
  }
  return GM_CTL_SK_MARK_NONE;
}

u32 GmCtlSkImageTargetMark(u32 required) {
  using namespace gmctlskimage_impl;
  if (required & 2)
    return 1;
  if (required & 4)
    return 2;
  if (required & 1)
    return 0;
  if (required & 8)
    return 3;
  if (required & 0x10)
    return 4;
  return GM_CTL_SK_MARK_NONE;
}

u32 GmCtlSkImageWeaponMark(u32 mask) {
  using namespace gmctlskimage_impl;
  if ((mask & 0xB9) == 0xB9)
    return 4;
  if ((mask & 0x46) == 0x46)
    return 5;
  static const u32 order[7][2] = {{0x01, 0}, {0x02, 1}, {0x08, 2}, {0x10, 3},
                                  {0x20, 6}, {0x40, 7}, {0x80, 8}};
  for (const auto& o : order)
    if (mask & o[0])
      return o[1];
  return GM_CTL_SK_WEAPON_NONE;
}

u32 GmCtlSkImageWeaponBit(u32 itemType) {
  using namespace gmctlskimage_impl;
  switch (itemType) {
    case 2:
      return 0x01;
    case 5:
      return 0x02;
    case 15:
      return 0x10;
    case 22:
    case 26:
      return 0x04;
    case 27:
      return 0x80;
    case 32:
      return 0x08;
    case 35:
      return 0x20;
    case 36:
      return 0x40;
  }
  return 0;
}

bool GmCtlSkImageNeedsConversion(u32 caps) {
  using namespace gmctlskimage_impl;
  return (caps & 0x8200) != 0x8000;
}

void SkillImageIconCacheAddRef() {
  using namespace gmctlskimage_impl;
  CacheAddRef();
}

void SkillImageIconCacheRelease() {
  using namespace gmctlskimage_impl;
  CacheRelease();
}

void SkillImageIconCacheFlush() {
  using namespace gmctlskimage_impl;
  ASSERTMSG(s_iconTextureCache, "Controls::SkillImage::s_iconTextureCache");
  if (s_iconTextureCache)
    GmCtlTextureCacheTrim(s_iconTextureCache, GM_CTL_SKILL_IMAGE_FLUSH_KEEP);
}

GmCtlTextureCache* SkillImageIconCacheGet() {
  using namespace gmctlskimage_impl;
  return s_iconTextureCache;
}

void SkillImagePreloadIcons(u32 count, const u32* fileIds) {
  using namespace gmctlskimage_impl;
  ASSERTMSG(s_iconTextureCache, "Controls::SkillImage::s_iconTextureCache");
  if (!s_iconTextureCache || !fileIds)
    return;
  for (u32 i = 0; i < count; ++i)
    if (fileIds[i])
      GmCtlTextureCachePreload(s_iconTextureCache, fileIds[i]);
  // Lists come from the server: however long, the unreferenced icons kept
  // stay bounded.
  if (GmCtlTextureCacheGetCount(s_iconTextureCache) > GM_CTL_SKILL_IMAGE_PRELOAD_MAX)
    GmCtlTextureCacheTrim(s_iconTextureCache, GM_CTL_SKILL_IMAGE_PRELOAD_MAX);
}

HGrModel SkillImageDrawIcon(const float rect[4], HGrMaterial material, const float texPos[2],
                            const float texDims[2]) {
  using namespace gmctlskimage_impl;
  ASSERTMSG(material, "material");
  if (!material)
    return nullptr;
  struct Vertex {
    float x, y, z, u, v;
  };
  const float u0 = texPos[0], u1 = texPos[0] + texDims[0];
  const float vTop = texPos[1], vBottom = texPos[1] + texDims[1];
  Vertex v[4] = {{rect[0], rect[1], 0, u0, vBottom},
                 {rect[2], rect[1], 0, u1, vBottom},
                 {rect[0], rect[3], 0, u0, vTop},
                 {rect[2], rect[3], 0, u1, vTop}};
  u16 indices[6] = {0, 2, 1, 1, 2, 3};
  HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), v, 6, indices, 0);
  if (!geoset)
    return nullptr;
  HHandle g = geoset;
  HGrModel model = GrModelCreate(1, &g, &material, nullptr, nullptr);
  HandleClose(geoset);
  if (model) {
    GrModelSetLayer(model, 6);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(model, 0);
  }
  return model;
}

u32 GmCtlSkImageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit();
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown();
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (!hdr->param || *hdr->param)
        return FrameCallBaseProc(hdr, msg, param);
      auto* o = new Object();
      o->m_frameId = hdr->frameId;
      o->styles = hdr->styles;
      *hdr->param = reinterpret_cast<unsigned_ptr>(o);
      EvaluateRequirements(o);
      if (o->styles & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS) {
        for (u32 id : {UI_MSG_AGENT_VIEW_STATE, UI_MSG_AGENT_VIEW_CHANGED, UI_MSG_SELECTION_CHANGED,
                       UI_MSG_ITEM_EQUIP, UI_MSG_ITEM_UNEQUIP})
          FrameRegisterMessage(hdr->frameId, id);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (Object* o = Of(hdr)) {
        CloseIcon(o);
        if (o->m_skillIconFileId && s_iconTextureCache)
          GmCtlTextureCacheRelease(s_iconTextureCache, o->m_skillIconFileId);
        delete o;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  Object* o = Of(hdr);
  if (!o)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 value = FrameMsgValueOf(msg);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << ICON_LAYER)))
        Paint(o, done);
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == GM_CTL_SKILL_IMAGE_CHILD_SWEEP &&
          n->notifyId == GM_CTL_SK_SWEEP_NOTIFY_DONE) {
        Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_SWEEP);
        UpdateOverlays(o);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      const u32 key = Child(o, GM_CTL_SKILL_IMAGE_CHILD_KEY);
      if (m && key) {
        // The key cap at its measured size in the lower right corner.
        const float avail[2] = {m->width, m->height};
        float size[2] = {0, 0};
        FrameMeasure(size, key, avail);
        const float pos[2] = {m->width - size[0], 0};
        FrameSetRect(key, pos, size);
      }
      for (u32 id = 0; id < GM_CTL_SKILL_IMAGE_CHILDREN; ++id) {
        const u32 child = Child(o, id);
        if (child && id != GM_CTL_SKILL_IMAGE_CHILD_KEY) {
          const float pos[2] = {0, 0};
          const float size[2] = {m ? m->width : 0, m ? m->height : 0};
          FrameSetRect(child, pos, size);
        }
      }
      break;
    }
    case GM_CTL_SKILL_IMAGE_MSG_CAPTURE:
      Create(o, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE);
      FrameInvalidateLayout(o->m_frameId);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL: {
      auto* out = static_cast<GmCtlSkImageIconModel*>(param);
      ASSERTMSG(out, "out");
      if (!out)
        return 0;
      BuildIcon(o);
      *out = {o->model ? GrModelDuplicate(o->model) : nullptr, {0, 0, 1.0f, 1.0f}};
      return 0;
    }
    case GM_CTL_SKILL_IMAGE_MSG_SET_AGENT:
      if (value != o->agent) {
        o->agent = value;
        EvaluateRequirements(o);
      }
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE: {
      const auto* a = static_cast<const u32*>(msg);
      const u32 current = a ? a[0] : 0, required = a ? a[1] : 0;
      bool changed;
      if (current < required) {
        changed = Create(o, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE);
        float fraction = float(current) / float(required);
        FrameSendMessage(Child(o, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE),
                         GM_CTL_SK_ADRENALINE_MSG_FRACTION, &fraction, nullptr);
      } else {
        changed = Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE);
      }
      if (changed) {
        UpdateOverlays(o);
        FrameInvalidateLayout(o->m_frameId);
      }
      return 0;
    }
    case GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE_TIMER:
      ASSERTMSG(msg, "seconds");
      if (msg)
        if (const u32 fill = Child(o, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE))
          FrameSendMessage(fill, GM_CTL_SK_ADRENALINE_MSG_COUNTDOWN, msg, nullptr);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_A:
      Show(o, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_A, value != 0);
      FrameInvalidateLayout(o->m_frameId);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED:
      if ((value != 0) != (o->desaturated != 0)) {
        o->desaturated = value != 0;
        CloseIcon(o);
        FrameClearContentLayers(o->m_frameId, 1u << ICON_LAYER);
      }
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR: {
      const auto* t = static_cast<const float*>(msg);
      const float time[2] = {t ? t[0] : 0, t ? t[1] : 0};
      if (time[0] > 0) {
        if (Create(o, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR)) {
          FrameSendMessage(Child(o, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR),
                           GM_CTL_SK_TIMER_BAR_MSG_COLOUR,
                           FrameMsgValue(GmCtlSkImageTypeColour(o->skill, o->styles)), nullptr);
          FrameInvalidateLayout(o->m_frameId);
        }
        FrameSendMessage(Child(o, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR), GM_CTL_SK_TIMER_BAR_MSG_TIME,
                         const_cast<float*>(time), nullptr);
      } else {
        Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR);
      }
      return 0;
    }
    case GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE:
      if (value ? Create(o, GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE)
                : Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE)) {
        UpdateOverlays(o);
        FrameInvalidateLayout(o->m_frameId);
      }
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_B:
      Show(o, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_B, value != 0);
      FrameInvalidateLayout(o->m_frameId);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_KEY:
      if (value > KEY_NONE) {
        LogPrintfAnsi(2, "SkillImage: key %u is past the key table; no key cap", value);
        Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_KEY);
      } else if (value == KEY_NONE) {
        Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_KEY);
      } else {
        if (Create(o, GM_CTL_SKILL_IMAGE_CHILD_KEY))
          FrameInvalidateLayout(o->m_frameId);
        FrameSendMessage(Child(o, GM_CTL_SKILL_IMAGE_CHILD_KEY), GM_CTL_SK_KEY_MSG_SET,
                         FrameMsgValue(value), nullptr);
      }
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_HOVER:
      Show(o, GM_CTL_SKILL_IMAGE_CHILD_HOVER, value != 0);
      FrameInvalidateLayout(o->m_frameId);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_CYCLING:
      if (value ? Create(o, GM_CTL_SKILL_IMAGE_CHILD_CYCLING)
                : Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_CYCLING)) {
        UpdateOverlays(o);
        FrameInvalidateLayout(o->m_frameId);
      }
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_C:
      Show(o, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_C, value != 0);
      FrameInvalidateLayout(o->m_frameId);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP: {
      const auto* t = static_cast<const float*>(msg);
      float time[2] = {t ? t[0] : 0, t ? t[1] : 0};
      if (time[0] > 0) {
        if (Create(o, GM_CTL_SKILL_IMAGE_CHILD_SWEEP)) {
          UpdateOverlays(o);
          FrameInvalidateLayout(o->m_frameId);
        }
        FrameSendMessage(Child(o, GM_CTL_SKILL_IMAGE_CHILD_SWEEP), GM_CTL_SK_SWEEP_MSG_SET, time,
                         nullptr);
      } else if (Destroy(o, GM_CTL_SKILL_IMAGE_CHILD_SWEEP)) {
        UpdateOverlays(o);
      }
      return 0;
    }
    case GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED:
      Show(o, GM_CTL_SKILL_IMAGE_CHILD_SELECTED, value != 0);
      FrameInvalidateLayout(o->m_frameId);
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT:
      if ((value != 0) != (o->highlight != 0)) {
        o->highlight = value != 0;
        UpdateOverlays(o);
        FrameInvalidateLayout(o->m_frameId);
      }
      return 0;
    case GM_CTL_SKILL_IMAGE_MSG_SET_SKILL:
      SetSkill(o, value);
      return 0;
  }
  if (hdr->msgId >= 0x10000000) {
    OnUiMessage(o, hdr->msgId, msg);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
