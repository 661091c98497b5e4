// Composite textures: components painted into the model's composite
// textures (blit 0 skin, blit 1 armour, blit 2 team colours and tabard),
// dyed through their masks; tabards and team colours; monster composites
// built from model files, with hue-shifted skins per character class.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlcomposite.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlinfo.h"
#include "game/char/charcli.h"
#include "game/composite/compositeint.h"
#include "game/const/const.h"

namespace {

constexpr u32 s_scaleR[2] = {1, 2};
constexpr u32 MONSTER_COMPOSITE_IDS = 8;

// Detail styles 1..13 of a tabard: brightness, contrast, hue, saturation,
// value.
constexpr float s_detailStyles[13][5] = {
    {0.15f, 0.6f, 0.0f, 0.0f, 1.0f},  {0.15f, 1.0f, 0.8f, 0.65f, 1.0f},
    {0.15f, 1.0f, 0.6f, 0.9f, 0.4f},  {0.15f, 0.9f, 0.0f, 0.9f, 0.35f},
    {0.15f, 1.0f, 3.8f, 0.8f, 0.5f},  {0.15f, 0.8f, 2.2f, 0.6f, 0.7f},
    {0.15f, 0.5f, 5.0f, 1.0f, 0.2f},  {0.15f, 1.0f, 0.5f, 0.8f, 0.7f},
    {0.15f, 0.0f, 0.0f, 0.0f, 0.0f},  {0.3f, 0.8f, 0.0f, 0.0f, 1.0f},
    {0.15f, 1.0f, 5.8f, 0.7f, 0.6f},  {0.3f, 1.0f, 0.0f, 0.0f, 1.0f},
    {0.9f, 1.0f, 2.8f, 0.9f, 1.0f},
};

GrPixelFormat BlitFormat(u32 blitId) {
  // The table names 32-bit colour with alpha (21); the graphics core blends
  // and keeps channels only onto block-compressed targets, so composite
  // textures are made as DXT5, its format with a full alpha channel.
  (void)ConstCompositeGetBlitFormat(blitId);
  return GR_FORMAT_DXT5;
}

u32 NextPow2(u32 v) {
  u32 p = 1;
  while (p < v)
    p <<= 1;
  return p;
}

struct Box {
  u32 x0, y0, x1, y1;
};

// The bounding box of a component's rectangles in a blit, full size.
Box BoundingBox(const ConstBlitRect* rects, u32 count, u32 blitId) {
  const ConstBlitDims* dims = ConstCompositeGetBlitDims(blitId);
  Box box{dims->width, dims->height, 0, 0};
  for (u32 i = 0; i < count; ++i) {
    box.x0 = std::min(box.x0, rects[i].x0);
    box.y0 = std::min(box.y0, rects[i].y0);
    box.x1 = std::max(box.x1, rects[i].x1);
    box.y1 = std::max(box.y1, rects[i].y1);
  }
  return box;
}

HGrTexture ModelTexture(HModel model, u32 blitId) {
  HGrTexture texture = nullptr;
  ModelGetTexture(model, blitId, &texture, nullptr);
  return texture;
}

void Adjust(HGrTexture texture, const float p[5]) {
  GrTextureAdjustColor(texture, p[0], p[1], p[2], p[3], p[4]);
}

// A monster composite: a base composite whose model comes from a file.
class CCompositeMonster : public CCompositeBase {};

HComposite MakeHandle(CCompositeBase* c, bool player) {
  return HandleCreate(c, player ? "HCompositePlayer" : "HComposite", COMPOSITE_ACCESS_KEY);
}

u32 ReadCompositeIds(u32 agent, u32 ids[MONSTER_COMPOSITE_IDS]) {
  u32 iterator = 0, count = 0, id = 0;
  while (CharCliCharacterEnumCompositeData(agent, &iterator, &id)) {
    if (count == MONSTER_COMPOSITE_IDS - 1) {
      LogPrintf(1,
                u"CharCliCharacterEnumCompositeData() returned more than %u composite ids and the "
                u"model geometry was truncated.",
                MONSTER_COMPOSITE_IDS - 1);
      break;
    }
    ids[count++] = id;
  }
  return count;
}

}  // namespace

CompositeMonsterShift ICompositeMonsterShift(u32 mask) {
  const s8 hue = static_cast<s8>(mask), sat = static_cast<s8>(mask >> 8),
           val = static_cast<s8>(mask >> 16);
  const u8 percent = static_cast<u8>(mask >> 24);
  CompositeMonsterShift s{};
  s.shift = hue || sat || val;
  s.hue = hue * 0.0628f;
  s.saturation = 1.0f + sat * 0.01f;
  s.value = 1.0f + val * 0.01f;
  // A scale of 0 from outside would be refused by the model: it stays 1.
  s.setScale = percent != 100 && percent != 0;
  s.scale = percent ? percent * 0.01f : 1.0f;
  return s;
}

u32 ICompositeScaleDivisor(u32 resolution) {
  ASSERT(resolution < 2);
  return s_scaleR[resolution < 2 ? resolution : 0];
}

Coord2u ICompositeWorkSize(u32 width, u32 height) {
  const u32 w = NextPow2(std::max(width, 1u)), h = NextPow2(std::max(height, 1u));
  return {std::max(w, h), h};
}

HGrTexture ICompositeTextureCreate(u32 blitId, u32 resolution, u32 flags) {
  ASSERT(resolution < 2);
  const u32 d = ICompositeScaleDivisor(resolution);
  const ConstBlitDims* dims = ConstCompositeGetBlitDims(blitId);
  return GrTextureCreateBlank(BlitFormat(blitId), {dims->width / d, dims->height / d}, 0,
                              flags | (resolution == 1 ? 8 : 0));
}

HGrTexture CompositeCreateTeamTexture(u32 resolution) {
  return ICompositeTextureCreate(MODEL_TEX_BLITID_TEAM, resolution, 64);
}

void ICompositePaintInto(HGrTexture dest, HGrTexture texture, u32 profession, u32 sex,
                         u32 blitId, u32 component, u32 resolution, u32 flags,
                         const CompositeColor* color, HGrTexture mask) {
  u32 count = 0;
  const ConstBlitRect* rects = ConstCompositeGetBlit(profession, sex, blitId, component, &count);
  const u32 d = ICompositeScaleDivisor(resolution);
  const Box box = BoundingBox(rects, count, blitId);
  const u32 ox = box.x0 / d, oy = box.y0 / d;
  HGrTexture work = nullptr;
  if (color && mask) {
    const u32 w = box.x1 / d > ox ? box.x1 / d - ox : 0;
    const u32 h = box.y1 / d > oy ? box.y1 / d - oy : 0;
    ASSERT(w && h);
    work = GrTextureCreateBlank(GR_FORMAT_DXT5, ICompositeWorkSize(w, h), 0, 0);
    GrTextureCopy(work, {0, 0}, texture, 0);
    GrTextureCopy(work, {0, 0}, mask, COMPOSITE_BLT_PRESERVE_DEST_RGB);
  } else if (color) {
    work = GrTextureCreateAlias(texture);
  }
  if (work)
    Adjust(work, color->p);
  for (u32 i = 0; i < count; ++i) {
    const Rect2u r{rects[i].x0 / d, rects[i].y0 / d, rects[i].x1 / d, rects[i].y1 / d};
    const Rect2u src{r.x0 - ox, r.y0 - oy, r.x1 - ox, r.y1 - oy};
    if (!color) {
      GrTextureBlt(dest, {r.x0, r.y0}, texture, src, 0, flags);
    } else if (mask) {
      // The undyed piece, then the dyed one over it where the mask lets it.
      GrTextureBlt(dest, {r.x0, r.y0}, texture, src, 0, flags);
      GrTextureBlt(dest, {r.x0, r.y0}, work, src, 0,
                   COMPOSITE_BLT_BLEND | COMPOSITE_BLT_PRESERVE_DEST_ALPHA);
    } else {
      GrTextureBlt(dest, {r.x0, r.y0}, work, src, 0, flags);
    }
  }
  if (work)
    HandleClose(work);
}

void ICompositeTextureBlitPlain(HModel model, HGrTexture texture, u32 profession, u32 sex,
                                u32 blitId, u32 component, u32 resolution, u32 flags) {
  HGrTexture dest = ModelTexture(model, blitId);
  if (!dest)
    return;
  ICompositePaintInto(dest, texture, profession, sex, blitId, component, resolution, flags,
                      nullptr, nullptr);
  HandleClose(dest);
}

void ICompositeTextureBlit(HModel model, HGrTexture texture, u32 profession, u32 sex, u32 blitId,
                           u32 component, u32 resolution, u32 flags, const CompositeColor& color,
                           HGrTexture mask) {
  HGrTexture dest = ModelTexture(model, blitId);
  if (!dest) {
    LogPrintf(2, u"Composite::ITextureBlit(): ModelGetTexture() with blit id %u failed", blitId);
    return;
  }
  ICompositePaintInto(dest, texture, profession, sex, blitId, component, resolution, flags, &color,
                      mask);
  HandleClose(dest);
}

void ICompositeComponentPaint(const CompositeComponent& c, HModel model, u32 profession, u32 sex,
                              u32 index, u32 resolution) {
  ASSERT(model);
  if (!model)
    return;
  if (c.m_texture[2]) {
    if ((c.flags & 0x2) && c.hasB)
      ICompositeTextureBlit(model, c.m_texture[2], profession, sex, MODEL_TEX_BLITID_SKIN, index,
                            resolution, COMPOSITE_BLT_BLEND, c.b, c.m_texture[3]);
    else
      ICompositeTextureBlitPlain(model, c.m_texture[2], profession, sex, MODEL_TEX_BLITID_SKIN,
                                 index, resolution, COMPOSITE_BLT_BLEND);
  }
  if (c.m_texture[0]) {
    if ((c.flags & 0x1) && c.hasA)
      ICompositeTextureBlit(model, c.m_texture[0], profession, sex, MODEL_TEX_BLITID_ARMOR, index,
                            resolution, 0, c.a, c.m_texture[1]);
    else
      ICompositeTextureBlitPlain(model, c.m_texture[0], profession, sex, MODEL_TEX_BLITID_ARMOR,
                                 index, resolution, 0);
  }
}

void CompositeApplyTabard(HGrTexture dest, u32 resolution, u32 teamColor, const u32* tabard) {
  ASSERT(teamColor || tabard);
  const u32 cacheFlags = resolution == 1 ? 3 : 0;
  const u32* pattern = ConstGuildGetTabardPattern(tabard ? tabard[3] : 0);
  HGrTexture base = pattern && pattern[0] ? CompositeTextureGet(pattern[0], cacheFlags, nullptr)
                                          : nullptr;
  if (base)
    GrTextureCopy(dest, {0, 0}, base, 0);
  float colour[5];
  if (teamColor) {
    std::copy_n(ConstColorGetTeamColorName(teamColor), 5, colour);
  } else {
    ConstColorGuildUnpackToColor(tabard[0], colour);
  }
  Adjust(dest, colour);
  if (tabard) {
    // Shape.
    const u32* shape = ConstGuildGetTabardShape(tabard[4]);
    if (shape && shape[0] && base) {
      HGrTexture shapeImage = CompositeTextureGet(shape[0], cacheFlags, nullptr);
      HGrTexture alias = GrTextureCreateAlias(base);
      GrTextureCopy(alias, {0, 0}, shapeImage, COMPOSITE_BLT_PRESERVE_DEST_RGB);
      float c2[5];
      if (teamColor) {
        std::copy_n(ConstColorGetTeamColorName(teamColor), 5, c2);
        c2[0] -= 0.25f;
      } else {
        ConstColorGuildUnpackToColor(tabard[1], c2);
      }
      Adjust(alias, c2);
      GrTextureCopy(dest, {0, 0}, alias, COMPOSITE_BLT_BLEND | COMPOSITE_BLT_PRESERVE_DEST_ALPHA);
      HandleClose(alias);
      HandleClose(shapeImage);
    }
    // Detail.
    // The record is the guild's, from the server: a style past the table is
    // logged and no detail drawn.
    const u32 style = tabard[6];
    if (style > 13)
      LogPrintf(2, u"Composite: tabard detail style %u is past 13; no detail drawn", style);
    if (style && style <= 13 && pattern && pattern[1]) {
      HGrTexture detail = CompositeTextureGet(pattern[1], cacheFlags, nullptr);
      HGrTexture alias = GrTextureCreateAlias(detail);
      // Its alpha into the destination's (the graphics core has no blended
      // alpha-only blit: the alpha is copied).
      GrTextureCopy(dest, {0, 0}, alias, COMPOSITE_BLT_PRESERVE_DEST_RGB);
      Adjust(alias, s_detailStyles[style - 1]);
      GrTextureUnpack(alias, 1);
      GrTextureCopy(dest, {0, 0}, alias, COMPOSITE_BLT_BLEND | COMPOSITE_BLT_PRESERVE_DEST_ALPHA);
      HandleClose(alias);
      HandleClose(detail);
    }
    // Emblem.
    const u32* emblem = ConstGuildGetEmblem(tabard[5]);
    if (emblem && emblem[0]) {
      HGrTexture image = CompositeTextureGet(emblem[0], cacheFlags, nullptr);
      HGrTexture alias = GrTextureCreateAlias(image);
      const u32 w = ConstCompositeGetBlitDims(MODEL_TEX_BLITID_TEAM)->width;
      const u32 x = (w / 6 * 4 - 64) / ICompositeScaleDivisor(resolution);
      GrTextureCopy(dest, {x, 0}, alias, COMPOSITE_BLT_PRESERVE_DEST_RGB);
      float c3[5];
      ConstColorGuildUnpackToColor(tabard[2], c3);
      Adjust(alias, c3);
      GrTextureUnpack(alias, 1);
      GrTextureCopy(dest, {x, 0}, alias, COMPOSITE_BLT_BLEND | COMPOSITE_BLT_PRESERVE_DEST_ALPHA);
      HandleClose(alias);
      HandleClose(image);
    }
  }
  if (base)
    HandleClose(base);
}

HComposite CompositeCreateMonster(u32 modelFile, u32 geometryFile, const Coord3f& position,
                                  HModel* model, float* scale) {
  char16_t name[4];
  ICompositeFileName(modelFile, name);
  HModel m = nullptr;
  if (geometryFile) {
    m = ModelCreateFromSkeleton(name, position, 0, nullptr);
    if (m)
      ModelSetGeometryById(m, 1, &geometryFile, nullptr);
  }
  if (!m)
    m = ModelCreateEx(name, position, 0, nullptr);
  ASSERT(m);
  if (m)
    ModelSetRenderGroup(m, 1);
  auto* c = new CCompositeMonster();
  c->m_model = m;
  if (model)
    *model = m ? HandleDuplicate(m) : nullptr;
  if (scale)
    *scale = 1.0f;
  return MakeHandle(c, false);
}

HComposite CompositeCreateMonsterForAgent(u32 agent, u32 classId, const Coord3f& position,
                                          HModel* model, float* scale) {
  const CompositeMonsterShift look = ICompositeMonsterShift(CharCliCharacterGetCompositeMask(agent));
  const bool shift = look.shift;
  const CharClassRecord* cls = CharCliGetClassRecord(classId);
  const u32 modelFile = cls ? cls->modelFile : 0;
  if (!modelFile) {
    // A class the character client does not know: an empty model.
    LogPrintf(2, u"Monster class %u has no model file", classId);
    auto* c = new CCompositeMonster();
    c->m_model = ModelCreate(u"", position);
    if (model)
      *model = c->m_model ? HandleDuplicate(c->m_model) : nullptr;
    if (scale)
      *scale = 1.0f;
    return MakeHandle(c, false);
  }
  const u32 skinFile = cls ? cls->skinFile : 0;
  HGrTexture skin = CompositeSkinCacheGet(classId);
  const bool fromCache = skin != nullptr;
  if (!skin && skinFile) {
    char16_t skinName[4];
    ICompositeFileName(skinFile, skinName);
    skin = GrTextureCreateFromFile(skinName, 64);
  }
  const CharClassRecord* agentClass = CharCliAgentGetClassRecord(agent);
  const u32 classFlags = agentClass ? agentClass->flags : 0;
  const u32 createFlags = (classFlags & 0x8000) && CharCliGetMapKind() == 0 ? 4 : 0;
  HGrTexture textures[MODEL_NUM_TEX_BLITIDS] = {skin};
  char16_t name[4];
  ICompositeFileName(modelFile, name);
  HModel m = nullptr;
  if (classFlags & 4) {
    u32 ids[MONSTER_COMPOSITE_IDS] = {};
    const u32 count = ReadCompositeIds(agent, ids);
    if (count) {
      m = ModelCreateFromSkeleton(name, position, createFlags, textures);
      if (m)
        ModelSetGeometryById(m, count, ids, nullptr);
    }
  }
  if (!m)
    m = ModelCreateEx(name, position, createFlags, textures);
  ASSERT(m);
  if (m) {
    if (classFlags & 0x8000)
      ModelSetSoundParam(m, 0xD0997AE3, 1);
    ModelSetRenderGroup(m, 1);
  }
  if (skin)
    HandleClose(skin);
  if (m && !fromCache && (shift || skinFile)) {
    HGrTexture texture = ModelTexture(m, MODEL_TEX_BLITID_SKIN);
    if (shift) {
      if (!texture)
        LogPrintf(2,
                  u"Monster class %u specifies a hue shift but model does not use "
                  u"MODEL_TEX_BLITID_SKIN.  FileId=%x.",
                  classId, modelFile);
      else
        GrTextureAdjustColor(texture, 0.0f, 1.0f, look.hue, look.saturation, look.value);
    }
    if (texture) {
      CompositeSkinCachePut(classId, texture);
      HandleClose(texture);
    }
  }
  const float s = look.scale;
  if (m && look.setScale)
    ModelSetScale(m, s);
  auto* c = new CCompositeMonster();
  c->m_model = m;
  if (model)
    *model = m ? HandleDuplicate(m) : nullptr;
  if (scale)
    *scale = s;
  return MakeHandle(c, false);
}

void CompositeUpdateMonsterGeometry(HComposite composite, u32 agent) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  ASSERT(c);
  ASSERT(agent);
  if (!c || !agent || !c->m_model)
    return;
  const CharClassRecord* cls = CharCliAgentGetClassRecord(agent);
  if (!cls || !(cls->flags & 4))
    return;
  u32 ids[MONSTER_COMPOSITE_IDS] = {};
  const u32 count = ReadCompositeIds(agent, ids);
  if (count)
    ModelSetGeometryById(c->m_model, count, ids, nullptr);
}

HComposite ICompositeMakeHandle(CCompositeBase* c, bool player) { return MakeHandle(c, player); }
