// Player composites: a skeleton chosen by race, sex and profession, eight
// components (face, hair, body parts, emblem, worn armour) from the
// composite data, the appearance word that picks and colours the base
// components, costumes hiding or replacing body parts, and the Build that
// merges the geometry and paints the component textures.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/map/map.h"
#include "engine/model/mdlcomposite.h"
#include "engine/model/mdlinfo.h"
#include "game/char/charcli.h"
#include "game/composite/compositeint.h"
#include "game/const/const.h"

HComposite ICompositeMakeHandle(CCompositeBase* c, bool player);

namespace {

constexpr float s_scaleBase[COMPOSITE_PROFESSION_NONE] = {1.0f,  1.05f, 1.0f, 0.95f, 1.03f, 1.05f,
                                                          1.05f, 1.0f,  1.03f, 1.0f, 1.0f};
constexpr u32 s_hatCostumes[] = {2784, 2795, 2804, 3548, 3668};
constexpr u32 RACES = 3;
constexpr u32 SEXES = 2;
constexpr u32 ENVIRONMENT_CUBE_FILE = 296939;
// Component i takes its base from id-list type s_baseTypes[i] (3..6).
constexpr u32 s_bodyTypes[4] = {3, 5, 6, 4};  // components 3, 4, 5, 6

bool IsHatCostume(u32 id) {
  return std::find(std::begin(s_hatCostumes), std::end(s_hatCostumes), id) !=
         std::end(s_hatCostumes);
}

u32 Field(u32 appearance, u32 field) {
  return static_cast<u32>(CharCliAppearanceUnpack(field, appearance));
}

const u16* Ids(u32 type, u32 race, u32 profession, u32* count) {
  return CompositeDataGetIdList(type, race, profession, count);
}

u32 FirstId(u32 type, u32 race, u32 profession) {
  u32 count = 0;
  const u16* ids = Ids(type, race, profession, &count);
  return count ? ids[0] : 0;
}

u32 FirstGeometry(u32 type, u32 race, u32 profession, u32 sex) {
  const u32 id = FirstId(type, race, profession);
  const CompositeRecord* r = id ? CompositeDataGetRecord(id) : nullptr;
  return r ? r->file[sex ? 5 : 0] : 0;
}

void Report(bool report, const char16_t* what, u32 race, u32 sex, u32 profession) {
  if (report)
    LogPrintf(1, u"Composite: %s [race %u, sex %u, profession %u]", what, race, sex, profession);
}

bool AssetsPresent(u32 race, u32 sex, u32 profession, u32 flags, bool report) {
  ASSERT(race < RACES && sex < SEXES && profession < COMPOSITE_PROFESSION_NONE);
  const u32 skeletonType = (flags & 1) ? COMPOSITE_TYPE_SKELETON_ALT : COMPOSITE_TYPE_SKELETON;
  u32 count = 0;
  if (!FirstGeometry(skeletonType, race, profession, sex)) {
    Report(report, u"Missing skeleton", race, sex, profession);
    return false;
  }
  if (!Ids(sex ? COMPOSITE_TYPE_FACE_SEX1 : COMPOSITE_TYPE_FACE_SEX0, race, profession, &count)) {
    Report(report, u"Missing face", race, sex, profession);
    return false;
  }
  if (!Ids(sex ? COMPOSITE_TYPE_HAIR_SEX1 : COMPOSITE_TYPE_HAIR_SEX0, race, profession, &count)) {
    Report(report, u"Missing hair", race, sex, profession);
    return false;
  }
  ConstColorSkinGetInfo(race, sex, profession, &count);
  if (!count) {
    Report(report, u"Missing skin color", race, sex, profession);
    return false;
  }
  ConstColorHairGetInfo(race, sex, profession, &count);
  if (!count) {
    Report(report, u"Missing hair color", race, sex, profession);
    return false;
  }
  for (u32 type = 3; type <= 6; ++type) {
    if (!Ids(type, race, profession, &count)) {
      Report(report, u"Missing base composite", race, sex, profession);
      return false;
    }
    if (!FirstGeometry(type, race, profession, sex)) {
      Report(report, u"Missing base geometry", race, sex, profession);
      return false;
    }
  }
  return true;
}

float Scale(u32 appearance, u32 sex, u32 profession) {
  ASSERT(profession < COMPOSITE_PROFESSION_NONE);
  const float base = s_scaleBase[profession < COMPOSITE_PROFESSION_NONE ? profession : 0];
  float low = base - 0.08f, high = base + 0.08f;
  if (sex == 1) {
    low -= 0.06f;
    high -= 0.06f;
  }
  const s32 h = CharCliAppearanceUnpack(CHAR_LOOK_HEIGHT, appearance) + 8;
  return low + static_cast<float>(h) * (high - low) / 15.0f;
}

CompositeColor FromRecord(const u8* record) {
  CompositeColor c{};
  if (record)
    ConstColorDecodeBlend(record, c.p);
  return c;
}

}  // namespace

// ---- components ----

bool CompositeComponent::Set(u32 id, u32 sex, u32 resolution) {
  ASSERT(id);
  const CompositeRecord* r = CompositeDataGetRecord(id);
  for (HGrTexture& t : m_texture) {
    if (t)
      HandleClose(t);
    t = nullptr;
  }
  if (!r) {
    flags = 0;
    m_id = 0;
    geometry = 0;
    return false;
  }
  offset = sex ? 5 : 0;
  flags = 0;
  if (r->header & COMPOSITE_FLAG_OVERLAY)
    flags |= 0x10;
  if (resolution == 1)
    flags |= 0x8;
  if (r->Class() >= COMPOSITE_CLASS_WEARABLE) {
    if (r->file[offset + 2])
      flags |= 0x1;
    if (r->file[offset + 4] || (r->header & COMPOSITE_FLAG_DYE_MASK))
      flags |= 0x2;
  } else {
    flags |= 0x3;
  }
  m_id = id;
  geometry = r->file[offset];
  for (u32 i = 0; i < 4; ++i) {
    const u32 file = r->file[offset + 1 + i];
    if (!file)
      continue;
    bool placeholder = false;
    m_texture[i] = CompositeTextureGet(file, resolution == 1 ? 1 : 2, &placeholder);
    if (placeholder)
      flags |= 1u << (5 + i);
  }
  return (flags & 0x1E0) != 0;
}

bool CompositeComponent::Poll() {
  if (!(flags & 0x1E0))
    return false;
  ASSERT(m_id);
  const CompositeRecord* r = CompositeDataGetRecord(m_id);
  if (!r)
    return false;
  for (u32 i = 0; i < 4; ++i) {
    if (!(flags & (1u << (5 + i))))
      continue;
    const u32 file = r->file[offset + 1 + i];
    ASSERT(file);
    bool placeholder = false;
    HGrTexture t = CompositeTextureGet(file, (flags & 0x8) ? 1 : 0, &placeholder);
    if (placeholder) {
      if (t)
        HandleClose(t);
      continue;
    }
    if (m_texture[i])
      HandleClose(m_texture[i]);
    m_texture[i] = t;
    flags &= ~(1u << (5 + i));
  }
  return (flags & 0x1E0) != 0;
}

void CompositeComponent::Reset() {
  flags = 0;
  offset = 0;
  m_id = 0;
  geometry = 0;
  for (HGrTexture& t : m_texture) {
    if (t)
      HandleClose(t);
    t = nullptr;
  }
  hasA = hasB = false;
}

// ---- the player composite ----

CICompositePlayer::~CICompositePlayer() {
  for (CompositeComponent& c : m_componentItem)
    c.Reset();
  for (CompositeComponent& c : m_componentBase)
    c.Reset();
}

namespace {

void SetBaseComponents(CICompositePlayer* p, u32 fieldsMask) {
  const u32 a = p->m_appearance;
  const u32 sex = p->m_sex, prof = p->m_profession, res = p->m_resolution;
  // Colours.
  u32 race = 0, index = 0, count = 0;
  ConstCharGetAppearanceModel(Field(a, CHAR_LOOK_HAIR_COLOR), prof, &race, &index);
  const u8* hair = ConstColorHairGetInfo(race, sex, prof, &count);
  const CompositeColor hairColor = FromRecord(count ? hair + 5 * (index % count) : nullptr);
  ConstCharGetAppearanceComponent(Field(a, CHAR_LOOK_SKIN), prof, &race, &index);
  const u8* skin = ConstColorSkinGetInfo(race, sex, prof, &count);
  const CompositeColor skinColor = FromRecord(count ? skin + 5 * (index % count) : nullptr);
  auto set = [&](u32 component, u32 id) {
    if (!id)
      return;
    if (p->m_componentBase[component].Set(id, sex, res))
      p->m_waiting |= 1u << component;
  };
  if (fieldsMask & 0x1) {  // face
    u32 f = Field(a, CHAR_LOOK_FACE);
    u32 faceRace = p->m_race;
    u32 faceIndex = f;
    u32 total = 0;
    for (u32 r = 0; r < RACES; ++r) {
      const u32 c = ConstCharGetAppearanceRange(0, r, prof, sex);
      if (f < total + c) {
        faceRace = r;
        faceIndex = f - total;
        break;
      }
      total += c;
    }
    const u16* ids = Ids(sex ? COMPOSITE_TYPE_FACE_SEX1 : COMPOSITE_TYPE_FACE_SEX0, faceRace, prof,
                         &count);
    // A face the archive's composite data has no pieces for keeps the old
    // one, as a hair style does.
    if (ids && count)
      set(0, ids[faceIndex % count]);
    p->m_componentBase[0].a = hairColor;
    p->m_componentBase[0].hasA = true;
    p->m_componentBase[0].b = skinColor;
    p->m_componentBase[0].hasB = true;
  }
  if (fieldsMask & 0x4) {  // hair
    ConstCharGetAppearanceFile(Field(a, CHAR_LOOK_HAIR_STYLE), prof, sex, &race, &index);
    const u16* ids =
        Ids(sex ? COMPOSITE_TYPE_HAIR_SEX1 : COMPOSITE_TYPE_HAIR_SEX0, race, prof, &count);
    if (ids && count)
      set(2, ids[index % count]);
    p->m_componentBase[2].a = hairColor;
    p->m_componentBase[2].hasA = true;
  }
  if (fieldsMask & 0x8) {  // body parts
    for (u32 i = 0; i < 4; ++i) {
      set(3 + i, FirstId(s_bodyTypes[i], p->m_race, prof));
      p->m_componentBase[3 + i].b = skinColor;
      p->m_componentBase[3 + i].hasB = true;
    }
  }
}

}  // namespace

HComposite CompositeCreatePlayer(u32 flags, u32 resolution, u32 appearance, const Coord3f& position,
                                 HModel* model, float* scale) {
  auto* p = new CICompositePlayer();
  p->m_appearance = appearance;
  p->m_flags = flags;
  p->m_resolution = resolution < 2 ? resolution : 0;
  u32 race = Field(appearance, CHAR_LOOK_RACE) % RACES;
  u32 sex = Field(appearance, CHAR_LOOK_SEX) % SEXES;
  u32 profession = Field(appearance, CHAR_LOOK_PROFESSION) % COMPOSITE_PROFESSION_NONE;
  std::fill(std::begin(p->m_componentClassIndex), std::end(p->m_componentClassIndex), 255);
  // Assets, or the first combination that has them.
  if (!AssetsPresent(race, sex, profession, flags, true)) {
    // Races advance first, then the sex toggles, then the profession
    // advances, each until it is back at its start.
    const u32 r0 = race, s0 = sex, p0 = profession;
    bool found = false;
    for (u32 pi = 0; pi < COMPOSITE_PROFESSION_NONE && !found; ++pi) {
      for (u32 si = 0; si < SEXES && !found; ++si) {
        for (u32 ri = 1; ri <= RACES && !found; ++ri) {
          const u32 r = (r0 + ri) % RACES, sx = s0 ^ si, pr = (p0 + pi) % COMPOSITE_PROFESSION_NONE;
          if (r == r0 && sx == s0 && pr == p0)
            continue;
          if (AssetsPresent(r, sx, pr, flags, false)) {
            race = r;
            sex = sx;
            profession = pr;
            found = true;
          }
        }
      }
    }
    if (found) {
      LogPrintf(1, u"Composite: %s [race %u, sex %u, profession %u]", u"Substituting", race, sex,
                profession);
    } else {
      // Outside data lacks every combination: the composite stays empty.
      LogPrintf(2, u"Failed to find any composite assets");
    }
  }
  p->m_race = race;
  p->m_sex = sex;
  p->m_profession = profession;
  // Skeleton and model.
  const u32 skeletonFile = FirstGeometry(
      (flags & 1) ? COMPOSITE_TYPE_SKELETON_ALT : COMPOSITE_TYPE_SKELETON, race, profession, sex);
  HGrTexture textures[MODEL_NUM_TEX_BLITIDS] = {};
  textures[0] = ICompositeTextureCreate(0, p->m_resolution, 0);
  textures[1] = ICompositeTextureCreate(1, p->m_resolution, 0);
  textures[2] = ICompositeTextureCreate(2, p->m_resolution, 0);
  char16_t name[4];
  if (skeletonFile) {
    ICompositeFileName(skeletonFile, name);
    p->m_model = ModelCreateFromSkeleton(name, position, (flags & 2) ? 272 : 256, textures);
  }
  for (HGrTexture t : textures) {
    if (t)
      HandleClose(t);
  }
  const float s = Scale(appearance, sex, profession);
  if (p->m_model)
    ModelSetScale(p->m_model, s);
  if (scale)
    *scale = s;
  if (p->m_model)
    SetBaseComponents(p, 0xFF);
  p->Schedule();
  if (model)
    *model = p->m_model ? HandleDuplicate(p->m_model) : nullptr;
  return ICompositeMakeHandle(p, true);
}

void CICompositePlayer::SetVisibility(u32 showBase, u32 hideBase, u32 showItem, u32 hideItem) {
  const u16 base = static_cast<u16>((m_baseVisible & ~hideBase) | showBase);
  const u16 item = static_cast<u16>((m_itemVisible & ~hideItem) | showItem);
  const u16 changed = static_cast<u16>((base ^ m_baseVisible) | (item ^ m_itemVisible));
  m_baseVisible = base;
  m_itemVisible = item;
  m_geometryDirty |= changed;
  m_textureDirty |= changed;
  Schedule();
}

void CICompositePlayer::SetItem(u32 compositeId, u32 color, u32 itemFlags, u32 variant) {
  const CompositeRecord* r = CompositeDataGetRecord(compositeId);
  if (!r)
    return;
  if (r->Profession() != m_profession) {
    LogPrintf(2, u"Composite item %u is not compatible with character profession %u", compositeId,
              m_profession);
    return;
  }
  if (r->header & COMPOSITE_FLAG_DEV) {
    LogPrintf(2,
              u"Composite::ValidateComposite(): Composite item %u marked with DEV flag used in "
              u"LIVE build",
              compositeId);
    return;
  }
  const u32 component = ConstCompositeGetComponent(r->Class());
  if (component >= COMPOSITE_COMPONENTS) {
    LogPrintf(2, u"CICompositePlayer::SetItem(): Undefined component for composite item %u.",
              compositeId);
    return;
  }
  CompositeComponent& c = m_componentItem[component];
  if (c.m_id != compositeId) {
    if (c.Set(compositeId, m_sex, m_resolution))
      m_waiting |= 1u << component;
    m_geometryDirty |= 1u << component;
  }
  if (!ConstItemColorIsDefault(color, itemFlags)) {
    CompositeColor colour{};
    ConstItemColorGetTexture(color, itemFlags, variant, colour.p);
    c.a = c.b = colour;
    c.hasA = c.hasB = true;
  }
  if (m_profession >= 1 && ConstCostumeFindBody(compositeId, m_profession - 1) == 15)
    SetVisibility(0, 0x7, 0, 0x7);
  if (m_profession >= 1) {
    const u32 hat = ConstCostumeFindHat(compositeId, m_profession - 1);
    if (hat == 10 || hat == 12 || hat == 13 || hat == 16 || hat == 17)
      SetVisibility(0, 0x1, 0, 0x1);
  }
  m_textureDirty |= 1u << component;
  Schedule();
}

void CICompositePlayer::SetSlot(u32 slot) {
  const CompositeItemData& d = m_slotItemData[slot];
  if (slot == 8) {
    m_componentItem[1].Reset();
    m_componentItem[2].Reset();
    m_geometryDirty |= 0x6;
    m_textureDirty |= 0x6;
    if (m_slotItemData[7].fileId == COMPOSITE_COSTUME_BODY) {
      SetVisibility(0, 0x7, 0, 0x7);
    } else {
      SetVisibility(0x7, 0, 0x7, 0);
      if (IsHatCostume(d.fileId))
        SetVisibility(0, 0x1, 0, 0x1);
    }
    Schedule();
    return;
  }
  if (slot == 7) {
    if (d.fileId == COMPOSITE_COSTUME_BODY) {
      SetVisibility(0, 0x7, 0, 0x7);
    } else {
      SetVisibility(0x7, 0, 0x7, 0);
      if (IsHatCostume(m_slotItemData[8].fileId))
        SetVisibility(0, 0x1, 0, 0x1);
    }
    return;
  }
  ASSERT(d.fileId);
  if (d.flags & ITEM_FLAG_COMPOSITE)
    SetItem(d.fileId, d.color, d.flags, d.colorVariant);
  else
    CCompositeBase::SetSlot(slot);
}

void CICompositePlayer::RefreshSlot(u32 slot) {
  const CompositeItemData& d = m_slotItemData[slot];
  if (d.flags & ITEM_FLAG_COMPOSITE)
    SetItem(d.fileId, d.color, d.flags, d.colorVariant);
  else
    CCompositeBase::RefreshSlot(slot);
}

void CICompositePlayer::RemoveItem(u32 slot) {
  const CompositeItemData& d = m_slotItemData[slot];
  if (slot == 7) {
    if (d.fileId == COMPOSITE_COSTUME_BODY)
      SetVisibility(0x7, 0, 0x7, 0);
    if (IsHatCostume(m_slotItemData[8].fileId))
      SetVisibility(0, 0x1, 0, 0x1);
    return;
  }
  if (slot == 8) {
    if (IsHatCostume(d.fileId))
      SetVisibility(0x1, 0, 0x1, 0);
    if (m_slotItemData[7].fileId == COMPOSITE_COSTUME_BODY)
      SetVisibility(0, 0x7, 0, 0x7);
    return;
  }
  if (!(d.flags & ITEM_FLAG_COMPOSITE)) {
    CCompositeBase::RemoveItem(slot);
    return;
  }
  const u32 component = ConstCompositeGetComponent(CompositeDataGetItemClass(d.fileId));
  if (component >= COMPOSITE_COMPONENTS) {
    LogPrintf(2, u"CICompositePlayer::RemoveItem(): Undefined component for composite item %u.",
              d.fileId);
    return;
  }
  auto clear = [&](u32 i) {
    m_componentItem[i].Reset();
    m_geometryDirty |= 1u << i;
    m_textureDirty |= 1u << i;
  };
  clear(component);
  if (component == 2)
    clear(1);
  if (component == 1)
    clear(2);
  Schedule();
}

u32 CICompositePlayer::GetItemClassFlags(u32 slot) {
  if (slot >= ITEM_EQUIP_SLOTS || !m_slotItemId[slot])
    return 0;
  const CompositeItemData& d = m_slotItemData[slot];
  if (!(d.flags & ITEM_FLAG_COMPOSITE))
    return CCompositeBase::GetItemClassFlags(slot);
  const u32 component = ConstCompositeGetComponent(CompositeDataGetItemClass(d.fileId));
  if (component >= COMPOSITE_COMPONENTS) {
    LogPrintf(2,
              u"CICompositePlayer::GetItemClassFlags(): Undefined component for composite item %u.",
              d.fileId);
    return 0;
  }
  const u8 index = m_componentClassIndex[component];
  return index == 255 ? 0 : m_classFlags[index];
}

bool CICompositePlayer::IsLinkModelReady(HModel model) {
  return !(m_flags & 4) || ModelIsReady(model);
}

bool CICompositePlayer::Build() {
  if (m_textureDirty & 0x7)
    m_textureDirty |= 0x7;
  const bool rv = CCompositeBase::Build();
  ASSERT(rv);
  for (u32 i = 0; i < COMPOSITE_COMPONENTS; ++i) {
    if (!(m_waiting & (1u << i)))
      continue;
    const bool baseWaits = m_componentBase[i].Poll();
    const bool itemWaits = m_componentItem[i].Poll();
    if (!baseWaits && !itemWaits) {
      m_waiting &= ~(1u << i);
      m_geometryDirty |= 1u << i;
      m_textureDirty |= 1u << i;
    }
  }
  if (!m_geometryDirty && !m_textureDirty)
    return m_waiting == 0;
  if (!m_model) {
    m_geometryDirty = m_textureDirty = 0;
    return m_waiting == 0;
  }
  std::fill(std::begin(m_componentClassIndex), std::end(m_componentClassIndex), 255);
  u32 geometry[16];
  u32 n = 0;
  for (u32 i = 0; i < COMPOSITE_COMPONENTS; ++i) {
    const u32 b = 1u << i;
    CompositeComponent& base = m_componentBase[i];
    CompositeComponent& item = m_componentItem[i];
    const bool baseOn = (m_baseVisible & b) && base.m_id;
    const bool itemOn = (m_itemVisible & b) && item.m_id;
    const bool itemReplaces = itemOn && item.geometry && !(item.flags & 0x10);
    if (baseOn) {
      if (!itemReplaces && base.geometry)
        geometry[n++] = base.geometry;
      if (m_textureDirty & b)
        ICompositeComponentPaint(base, m_model, m_profession, m_sex, i, m_resolution);
    }
    if (itemOn) {
      if (item.geometry) {
        m_componentClassIndex[i] = static_cast<u8>(n);
        geometry[n++] = item.geometry;
      }
      if (m_textureDirty & b)
        ICompositeComponentPaint(item, m_model, m_profession, m_sex, i, m_resolution);
    }
  }
  if (n && m_geometryDirty)
    ModelSetGeometryById(m_model, n, geometry, m_classFlags);
  m_geometryDirty = m_textureDirty = 0;
  return m_waiting == 0;
}

void CICompositePlayer::SetTabard(u32 teamColor, const u32* tabard) {
  const u32 emblem = FirstId(COMPOSITE_TYPE_EMBLEM, m_race, m_profession);
  if (!emblem) {
    LogPrintf(2, u"Composite: no emblems found for profession %u", m_profession);
    return;
  }
  HGrTexture texture = nullptr;
  if (m_model)
    ModelGetTexture(m_model, MODEL_TEX_BLITID_TEAM, &texture, nullptr);
  if (!texture) {
    LogPrintf(2, u"Composite: emblem texture not found in model for profession %u", m_profession);
    return;
  }
  CompositeApplyTabard(texture, m_resolution, teamColor, tabard);
  HandleClose(texture);
  if (teamColor) {
    u32 argb = 0;
    ConstColorGetTeamColor(&argb, teamColor);
    const float param[4] = {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                            (argb & 0xFF) / 255.0f, 0};
    ModelSetMaterialParam(m_model, 3, param);
  }
  const bool changed = m_componentBase[7].m_id != emblem;
  if (m_componentBase[7].Set(emblem, m_sex, m_resolution))
    m_waiting |= 0x80;
  m_textureDirty |= 0x80;
  if (changed)
    m_geometryDirty |= 0x80;
  Schedule();
}

u32 CICompositePlayer::GetCompositeGeometry(u32 compositeId, CICompositePlayer* composite) {
  const CompositeRecord* r = CompositeDataGetRecord(compositeId);
  if (!r)
    return 0;
  if (r->Class() < COMPOSITE_CLASS_WEARABLE) {
    LogPrintf(2, u"CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.",
              compositeId);
    return 0;
  }
  if (r->file[10])
    return r->file[10];
  const u32 file = composite && composite->m_sex == 1 ? r->file[5] : r->file[0];
  if (!file)
    LogPrintf(2,
              u"CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a "
              u"geometry file.",
              compositeId);
  return file;
}

HModel CICompositePlayer::CreateItemModel(CICompositePlayer* composite, u32 itemId,
                                          const Coord3f& position) {
  auto fallback = [&] { return ModelCreate(u"", {0, 0, 0}); };
  CompositeItemData data{};
  ICompositeGetItemData(itemId, &data);
  const CompositeRecord* r = CompositeDataGetRecord(data.fileId);
  if (!r)
    return fallback();
  if (r->Class() < COMPOSITE_CLASS_WEARABLE) {
    LogPrintf(2, u"CICompositePlayer::CreateItemModel(): Composite id %u is not an item.",
              data.fileId);
    return fallback();
  }
  char16_t name[4];
  if (r->file[10]) {
    ICompositeFileName(r->file[10], name);
    return ModelCreate(name, {0, 0, 0});
  }
  u32 sex = composite ? composite->m_sex : 0;
  u32 geometry = r->file[sex ? 5 : 0];
  if (!geometry) {
    sex ^= 1;
    geometry = r->file[sex ? 5 : 0];
  }
  if (!geometry) {
    LogPrintf(2, u"CICompositePlayer::CreateItemModel(): No geometry defined for composite id %u.",
              data.fileId);
    return fallback();
  }
  const u32 profession = r->Profession();
  const u32 chapter = ConstCharGetProfessionChapter(profession);
  const u32 race = chapter ? chapter - 1 : 0;
  const u32 skeleton = FirstGeometry(COMPOSITE_TYPE_SKELETON, race, profession, sex);
  if (!skeleton) {
    LogPrintf(2, u"Composite: Failed to find skeleton for composite item %u", data.fileId);
    return fallback();
  }
  HGrTexture textures[MODEL_NUM_TEX_BLITIDS] = {};
  textures[1] = ICompositeTextureCreate(1, 1, 0);
  ICompositeFileName(skeleton, name);
  HModel model = ModelCreateFromSkeleton(name, position, 1, textures);
  HandleClose(textures[1]);
  ASSERT(model);
  if (!model)
    return fallback();
  ModelSetGeometryById(model, 1, &geometry, nullptr);
  CompositeComponent c;
  c.Set(data.fileId, sex, 1);
  if (!ConstItemColorIsDefault(data.color, data.flags)) {
    ConstItemColorGetTexture(data.color, data.flags, data.colorVariant, c.a.p);
    c.b = c.a;
    c.hasA = c.hasB = true;
  }
  ICompositeComponentPaint(c, model, profession, sex, ConstCompositeGetComponent(r->Class()), 1);
  c.Reset();
  return model;
}

// ---- the API ----

namespace {

CICompositePlayer* Player(HComposite composite, bool orControlled) {
  CCompositeBase* c = composite ? ICompositeFromHandle(composite)
                                : (orControlled ? ICompositeControlled() : nullptr);
  return c && c->IsPlayer() ? static_cast<CICompositePlayer*>(c) : nullptr;
}

}  // namespace

bool CompositeGetItemColor(HComposite composite, u32 compositeId, float out[5]) {
  const CICompositePlayer* p = Player(composite, false);
  if (!p || !compositeId)
    return false;
  for (const CompositeComponent& c : p->m_componentItem)
    if (c.m_id == compositeId) {
      if (!c.hasA)
        return false;
      std::copy(c.a.p, c.a.p + 5, out);
      return true;
    }
  return false;
}

void CompositeClearItems(HComposite composite) {
  CICompositePlayer* p = Player(composite, true);
  if (!p)
    return;
  for (CompositeComponent& c : p->m_componentItem)
    c.Reset();
  p->m_geometryDirty = p->m_textureDirty = 0xFFFF;
  p->Schedule();
}

void CompositeClearEmblem(HComposite composite) {
  CICompositePlayer* p = Player(composite, false);
  ASSERT(p);
  if (!p)
    return;
  p->m_componentBase[7].Reset();
  p->m_geometryDirty |= 0x80;
  p->m_textureDirty |= 0x80;
  p->Schedule();
}

void CompositeSetTabard(HComposite composite, const u32* tabard, u32 teamColor) {
  CICompositePlayer* p = Player(composite, false);
  ASSERT(p);
  if (p)
    p->SetTabard(teamColor, tabard);
}

void CompositeSetTeamColor(HComposite composite, u32 teamColor) {
  ASSERT(teamColor);
  CICompositePlayer* p = Player(composite, false);
  ASSERT(p);
  if (p && teamColor)
    p->SetTabard(teamColor, nullptr);
}

u32 CompositeApplyAppearance(HComposite composite, u32 appearance, float* scale) {
  CICompositePlayer* p = Player(composite, true);
  ASSERT(p);
  if (!p)
    return 0;
  // The model may still be loading (a look changed at once, as the
  // stylist's preview does): the fields are kept and applied when it comes.
  if (scale && p->m_model)
    *scale = ModelGetScale(p->m_model);
  u32 changed = 0;
  for (u32 i = 0; i < CHAR_LOOK_FIELDS; ++i) {
    if (Field(p->m_appearance, i) != Field(appearance, i))
      changed |= 1u << i;
  }
  if (!changed)
    return 1;
  if (changed & 0x58)
    return 0;
  const float s = Scale(appearance, p->m_sex, p->m_profession);
  if ((changed & 0x20) && p->m_model)
    ModelSetScale(p->m_model, s);
  if (scale)
    *scale = s;
  const u32 old = p->m_appearance;
  p->m_appearance = appearance;
  if (changed & 0x80) {
    // Every skin-coloured component takes the new skin colour.
    SetBaseComponents(p, 0x0);
    u32 race = 0, index = 0, count = 0;
    ConstCharGetAppearanceComponent(Field(appearance, CHAR_LOOK_SKIN), p->m_profession, &race,
                                    &index);
    const u8* skin = ConstColorSkinGetInfo(race, p->m_sex, p->m_profession, &count);
    const CompositeColor colour = FromRecord(count ? skin + 5 * (index % count) : nullptr);
    for (u32 c : {0u, 3u, 4u, 5u, 6u}) {
      p->m_componentBase[c].b = colour;
      p->m_componentBase[c].hasB = true;
    }
    p->m_textureDirty = 0xFFFF;
  }
  if (changed & 0x83) {
    SetBaseComponents(p, 0x1);
    p->m_textureDirty |= 0x1;
    if (changed & 0x1)
      p->m_geometryDirty |= 0x1;
  }
  if (changed & 0x6) {
    SetBaseComponents(p, 0x4);
    p->m_textureDirty |= 0x4;
    if (changed & 0x4)
      p->m_geometryDirty |= 0x4;
  }
  (void)old;
  if (p->m_textureDirty)
    p->Schedule();
  return 1;
}

u32 CompositeGetSummary(HComposite composite, u32 summary[COMPOSITE_SUMMARY_WORDS]) {
  ASSERT(summary);
  if (!summary)
    return 0;
  std::memset(summary, 0, COMPOSITE_SUMMARY_WORDS * sizeof(u32));
  CICompositePlayer* p = Player(composite, true);
  if (!p)
    return 0;
  summary[0] = p->m_appearance;
  u32 n = 0;
  for (u32 slot : {4u, 2u, 6u, 3u, 5u}) {
    const CompositeItemData& d = p->m_slotItemData[slot];
    if (!d.fileId || !(d.flags & ITEM_FLAG_COMPOSITE))
      continue;
    summary[2 + n] = d.fileId;
    summary[7 + n] = d.color;
    summary[12 + n] =
        (d.flags & ITEM_FLAG_CUSTOM_COLOR) ? (d.colorVariant ? d.colorVariant : 43u) : 0u;
    ++n;
  }
  summary[1] = n;
  return 1;
}

void CompositeSetComponentVisibility(HComposite composite, u32 showBase, u32 hideBase,
                                     u32 showItem, u32 hideItem) {
  CICompositePlayer* p = Player(composite, false);
  ASSERT(p);
  if (p)
    p->SetVisibility(showBase, hideBase, showItem, hideItem);
}

u32 CompositeGetGeometry(u32 compositeId) {
  CCompositeBase* c = ICompositeControlled();
  return CICompositePlayer::GetCompositeGeometry(
      compositeId, c && c->IsPlayer() ? static_cast<CICompositePlayer*>(c) : nullptr);
}

HModel CompositeCreateItemModel(u32 itemId, const Coord3f& position) {
  ASSERT(itemId);
  CompositeItemData data{};
  ICompositeGetItemData(itemId, &data);
  ASSERT(data.flags & ITEM_FLAG_COMPOSITE);
  if (!itemId || !(data.flags & ITEM_FLAG_COMPOSITE))
    return nullptr;
  CCompositeBase* c = ICompositeControlled();
  return CICompositePlayer::CreateItemModel(
      c && c->IsPlayer() ? static_cast<CICompositePlayer*>(c) : nullptr, itemId, position);
}
