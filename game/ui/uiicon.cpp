// Icon caches and slot art.
#include "game/ui/uiicon.h"

#include "game/ui/game/controls/gmctlskimage.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexmod.h"
#include "game/composite/composite.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"

namespace {

constexpr u32 SKILL_TEXTURE_FLAGS = 80;
constexpr u32 ART_HEADER = 164426;
constexpr u32 ART_SKILL_OVERLAYS = 104946;
constexpr u32 ART_PLACEHOLDER = 122685;
constexpr u32 ART_BULLET = 192402;
constexpr u32 ART_SMALL_BUTTON = 151338;
constexpr u32 SKILL_OVERLAYS = 5;
constexpr u32 SKILL_FLAG_MARKED = 0x04;
// Words of the PvP item and unlock records.
constexpr u32 PVP_ITEM_FLAGS = 5;
constexpr u32 PVP_ITEM_FILE = 6;
constexpr u32 PVP_UNLOCK_FILE = 0;
constexpr u32 PVP_UNLOCK_FLAGS = 3;
// Image-list copy flags: into the overlay layer, blended.
constexpr u32 COPY_OVERLAY = FRAME_IMAGE_BLIT_LAYER1;
constexpr u32 COPY_OVERLAY_BLEND = FRAME_IMAGE_BLIT_LAYER1 | FRAME_IMAGE_BLIT_BLEND;

HFrameImageList s_overlaysSkills = nullptr;
HGrTexture s_placeholder = nullptr;
HFrameImageList s_smallButtonList = nullptr;

// The skill's icon file: the alternate one where the account's territory
// uses alternate content and the skill has one.
u32 SkillIconFileId(u32 skillId) {
  const ConstSkillData* data = ConstSkillGetData(skillId);
  if (!data)
    return 0;
  return MissionCliIsAlternateContentTerritory() && data->alternateIcon ? data->alternateIcon
                                                                         : data->icon;
}

HGrTexture LoadSkillIconFile(u32 icon) {
  if (!icon)
    return nullptr;
  char16_t name[3];
  FileIdToName(icon, name);
  return GrTextureCreateFromFile(name, SKILL_TEXTURE_FLAGS);
}

// A PvP item's key: index x 340 + variant.
HGrTexture LoadPvpIcon(u32 key) {
  const u32 index = key / UI_ICON_PVP_VARIANTS;
  const u32 variant = key % UI_ICON_PVP_VARIANTS;
  if (index >= ITEM_PVP_ITEM_COUNT)
    return nullptr;
  const u32* row = ConstItemPvpGetItem(index);
  if (!row || !row[PVP_ITEM_FILE])
    return nullptr;
  // The demo's PvP records carry no dye colour: the variant alone tints.
  return CompositeLoadUiTextureTinted(row[PVP_ITEM_FILE], row[PVP_ITEM_FLAGS], 0, variant);
}

HGrTexture LoadUnlockIcon(u32 unlock) {
  if (unlock >= ITEM_PVP_UNLOCKS)
    return nullptr;
  const u32* row = ConstItemPvpGetUnlock(unlock);
  if (!row || !row[PVP_UNLOCK_FILE])
    return nullptr;
  return CompositeLoadUiTexture(row[PVP_UNLOCK_FILE], row[PVP_UNLOCK_FLAGS]);
}

UiIconCache& PvpIcons() {
  static UiIconCache s_pvp(&LoadPvpIcon, UI_ICON_ITEM_MAX);
  return s_pvp;
}

UiIconCache& UnlockIcons() {
  static UiIconCache s_unlocks(&LoadUnlockIcon, UI_ICON_UNLOCK_MAX);
  return s_unlocks;
}

HGrTexture Duplicate(HGrTexture texture) {
  return texture ? static_cast<HGrTexture>(HandleDuplicate(texture)) : nullptr;
}

HGrTexture FileTexture(u32 fileId, u32 flags) {
  char16_t name[3];
  FileIdToName(fileId, name);
  return GrTextureCreateFromFile(name, flags);
}

// The whole of a texture drawn into a cell at pos, cut to the cell.
void DrawInto(HFrameImageList list, u32 cell, const Coord2u& pos, HGrTexture texture) {
  if (!texture)
    return;
  const Rect2u rect = {0, 0, UI_ICON_CELL - pos.x, UI_ICON_CELL - pos.y};
  FrameImageListBlit(list, cell, pos, texture, rect, 0, 0);
}

UiIconCache& ItemIcons() {
  static UiIconCache s_items(&CompositeLoadItemUiTexture, UI_ICON_ITEM_MAX);
  return s_items;
}

// The skill's icon: from the skill image's shared cache while it exists
// (a new reference either way).
HGrTexture SkillIcon(u32 skillId) {
  const u32 icon = SkillIconFileId(skillId);
  if (!icon)
    return nullptr;
  if (GmCtlTextureCache* cache = SkillImageIconCacheGet()) {
    HGrTexture texture = nullptr;
    GmCtlTextureCacheAcquire(cache, icon, &texture);
    GmCtlTextureCacheRelease(cache, icon);
    return texture;
  }
  return LoadSkillIconFile(icon);
}

}  // namespace

UiIconCache::UiIconCache(Loader loader, u32 maxCount) : m_loader(loader), m_maxCount(maxCount) {
  ASSERTMSG(maxCount, "maxCount");
}

UiIconCache::~UiIconCache() {
  Clear();
}

HGrTexture UiIconCache::Get(u32 key) {
  ASSERTMSG(key, "id");
  auto found = m_byKey.find(key);
  if (found == m_byKey.end()) {
    if (m_maxCount && m_entries.size() >= m_maxCount) {
      Entry& oldest = m_entries.front();
      HandleCloseSafe(oldest.texture);
      m_byKey.erase(oldest.key);
      m_entries.pop_front();
    }
    m_entries.push_back({key, m_loader ? m_loader(key) : nullptr});
    found = m_byKey.emplace(key, std::prev(m_entries.end())).first;
  } else {
    m_entries.splice(m_entries.end(), m_entries, found->second);
  }
  return found->second->texture;
}

void UiIconCache::Trim(u32 keep) {
  while (m_entries.size() > keep) {
    Entry& oldest = m_entries.front();
    HandleCloseSafe(oldest.texture);
    m_byKey.erase(oldest.key);
    m_entries.pop_front();
  }
}

bool UiIconCache::Drop(u32 key) {
  auto found = m_byKey.find(key);
  if (found == m_byKey.end())
    return false;
  HandleCloseSafe(found->second->texture);
  m_entries.erase(found->second);
  m_byKey.erase(found);
  return true;
}

void UiIconCache::Clear() {
  for (Entry& entry : m_entries)
    HandleCloseSafe(entry.texture);
  m_entries.clear();
  m_byKey.clear();
}

HGrTexture UiIconGetItemImage(u32 itemId) {
  ASSERTMSG(itemId, "itemId");
  if (!itemId)
    return nullptr;
  return Duplicate(ItemIcons().Get(itemId));
}

HGrTexture UiIconGetPvpItemImage(u32 pvpIndex, u32 variant) {
  ASSERTMSG(pvpIndex, "pvpIndex");
  // A key must name one index and variant: both come from item data.
  if (!pvpIndex || pvpIndex >= ITEM_PVP_ITEM_COUNT || variant >= UI_ICON_PVP_VARIANTS) {
    if (pvpIndex)
      LogPrintfAnsi(2, "UI: no icon for PvP item %u variant %u", pvpIndex, variant);
    return nullptr;
  }
  return Duplicate(PvpIcons().Get(pvpIndex * UI_ICON_PVP_VARIANTS + variant));
}

HGrTexture UiIconGetUnlockImage(u32 unlockIndex) {
  ASSERTMSG(unlockIndex, "unlockIndex");
  if (!unlockIndex)
    return nullptr;
  return Duplicate(UnlockIcons().Get(unlockIndex));
}

u32 UiIconCountItems() {
  return ItemIcons().Count();
}
u32 UiIconCountPvpItems() {
  return PvpIcons().Count();
}
u32 UiIconCountUnlocks() {
  return UnlockIcons().Count();
}
u32 UiIconCountSkills() {
  return GmCtlTextureCacheGetCount(SkillImageIconCacheGet());
}

void UiIconInvalidate(u32 itemId) {
  ItemIcons().Drop(itemId);
  u32 word = itemId;
  FrameBroadcastMessage(UI_MSG_ICON_CHANGED, &word, nullptr);
}

void UiIconDrop(u32 itemId) {
  ItemIcons().Drop(itemId);
}

HGrTexture UiIconGetSkillImage(u32 skillId) {
  ASSERTMSG(skillId, "skillId");
  if (!skillId)
    return nullptr;
  return SkillIcon(skillId);
}

void UiIconShutdown() {
  HandleCloseSafe(s_overlaysSkills);
  s_overlaysSkills = nullptr;
  HandleCloseSafe(s_placeholder);
  s_placeholder = nullptr;
  ItemIcons().Clear();
  PvpIcons().Clear();
  UnlockIcons().Clear();
}

HFrameImageList UiIconCreateItemImageList(u32 count, u32 flags) {
  const bool small = flags & UI_ICON_SMALL;
  HFrameImageList list =
      small ? FrameImageListCreateBlank(GrPixelFormat(15), 7, 18, Coord2u{UI_ICON_CELL, UI_ICON_CELL})
            : FrameImageListCreateBlank(GrPixelFormat(21), 0, 0x100000,
                                        Coord2u{UI_ICON_CELL, UI_ICON_CELL});
  if (!list)
    return nullptr;
  FrameImageListAddLayer(list, GrPixelFormat(0), 7, small ? 18 : 0);
  // The cells are drawn once their pages are ready, in the default order.
  FrameImageListSetMaterialParams(list, GR_MATERIAL_WAIT_READY, 0);
  for (u32 i = 0; i < count; ++i)
    FrameImageListAllocIndex(list);
  return list;
}

void UiIconInitSkillOverlays() {
  ASSERTMSG(!s_overlaysSkills, "!s_overlaysSkills");
  if (s_overlaysSkills)
    return;
  char16_t name[3];
  FileIdToName(ART_SKILL_OVERLAYS, name);
  s_overlaysSkills = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{56, 56},
                                          Coord2u{256, 128}, name, SKILL_OVERLAYS);
}

void UiIconAddOverlay(HFrameImageList list, u32 cell, u32 skillId, u32 flags) {
  if (flags & UI_ICON_PLACEHOLDER) {
    if (!s_placeholder)
      s_placeholder = FileTexture(ART_PLACEHOLDER, SKILL_TEXTURE_FLAGS);
    DrawInto(list, cell, Coord2u{0, 0}, s_placeholder);
    FrameImageListCopy(list, cell, s_overlaysSkills, 0, COPY_OVERLAY);
  } else if (skillId) {
    HGrTexture icon = SkillIcon(skillId);
    DrawInto(list, cell, Coord2u{4, 4}, icon);
    HandleCloseSafe(icon);
    FrameImageListCopy(list, cell, s_overlaysSkills, 0, COPY_OVERLAY);
    const ConstSkillData* data = ConstSkillGetData(skillId);
    if (data && (data->flags & SKILL_FLAG_MARKED))
      FrameImageListCopy(list, cell, s_overlaysSkills, 2, COPY_OVERLAY_BLEND);
  } else {
    FrameImageListCopy(list, cell, s_overlaysSkills, 1, COPY_OVERLAY);
  }
  if (flags & UI_ICON_MARK_B)
    FrameImageListCopy(list, cell, s_overlaysSkills, 4, COPY_OVERLAY_BLEND);
  if (flags & UI_ICON_MARK_A)
    FrameImageListCopy(list, cell, s_overlaysSkills, 3, COPY_OVERLAY_BLEND);
  if (flags & UI_ICON_GREYED) {
    float dims[2], pos[2];
    if (HGrTexture texture = FrameImageListGetImageTexture(list, cell, dims, pos)) {
      GrTextureAdjustColor(texture, 0, 1, 0, 0.25f, 1);
      DrawInto(list, cell, Coord2u{0, 0}, texture);
      HandleClose(texture);
    }
  }
}

void UiIconLoadTexture(HFrameImageList list, u32 cell, const char16_t* filename) {
  ASSERTMSG(filename && filename[0], "filename && filename[0]");
  if (!filename || !filename[0])
    return;
  if (HGrTexture texture = GrTextureCreateFromFile(filename, SKILL_TEXTURE_FLAGS)) {
    DrawInto(list, cell, Coord2u{0, 0}, texture);
    HandleClose(texture);
  }
  FrameImageListCopy(list, cell, s_overlaysSkills, 0, COPY_OVERLAY);
}

void UiArtAddFrame(u32 frameId, float width, u32 layer) {
  const float rect[4] = {0, 0, width, 64};
  const float pos[2] = {0, 0};
  const float size[2] = {256, 64};
  char16_t name[3];
  FileIdToName(ART_HEADER, name);
  FrameAddArtContent(frameId, rect, name, Coord2u{256, 64}, pos, size, 7, 18, layer, nullptr);
}

u32 UiArtBulletProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT_DONE && msg) {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint->invalidLayers & 1) {
      // Left of the text's first line.
      const float* frame = paint->frameRect;
      const float rect[4] = {frame[0] - 16, frame[3] - 12, frame[0], frame[3] + 4};
      const float pos[2] = {0, 0};
      const float size[2] = {16, 16};
      char16_t name[3];
      FileIdToName(ART_BULLET, name);
      FrameAddArtContent(hdr->frameId, rect, name, Coord2u{16, 16}, pos, size, 4, 0, 0, nullptr);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiArtSmallButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_smallButtonList) {
        char16_t name[3];
        FileIdToName(ART_SMALL_BUTTON, name);
        s_smallButtonList = FrameImageListCreate(GrPixelFormat(19), 7, 0, Coord2u{32, 16},
                                                 Coord2u{64, 32}, name, 3);
      }
      break;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_smallButtonList);
      s_smallButtonList = nullptr;
      break;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        break;
      u32 cell;
      if (!FrameIsEnabled(hdr->frameId))
        cell = 2;
      else if (FrameIsMouseOver(hdr->frameId) || CtlGetMsg72(hdr->frameId))
        cell = 1;
      else
        cell = CtlGetMsg73(hdr->frameId) ? 1 : 0;
      if (s_smallButtonList)
        FrameAddImageListContent(hdr->frameId, paint->rect, s_smallButtonList, cell, paint->layer,
                                 nullptr);
      return 0;
    }
    case FRAME_MSG_GET_BORDERS:
      return 0;
    case FRAME_MSG_MEASURE:
      return CtlMeasureFixed(msg, 32, 16);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
