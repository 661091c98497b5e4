// Icons many windows show, kept in small bounded caches so that a picture
// is loaded once and shared: a map from a key to a texture with
// least-recently-used eviction. Getters hand out their own reference, so a
// texture stays valid for its holder after its entry goes.
#pragma once

#include <list>
#include <unordered_map>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "game/ui/controls/uictlart.h"  // UiArtAddHighlight, UiArtHighlightArt
#include "game/uimsg/uimsg.h"

class UiIconCache {
 public:
  // Loads the texture of a key (a new reference, or null).
  using Loader = HGrTexture (*)(u32 key);

  UiIconCache(Loader loader, u32 maxCount);
  ~UiIconCache();
  UiIconCache(const UiIconCache&) = delete;
  UiIconCache& operator=(const UiIconCache&) = delete;

  // The cached texture of the key (the cache's reference), loading it when
  // missing; the entry becomes the most recently used. A full cache
  // destroys its least recently used entry first.
  HGrTexture Get(u32 key);
  // Drops the key's entry; false when there was none.
  bool Drop(u32 key);
  // Keeps the `keep` most recently used entries, destroying the others.
  void Trim(u32 keep);
  void Clear();
  u32 Count() const { return u32(m_entries.size()); }
  bool Contains(u32 key) const { return m_byKey.count(key) != 0; }

 private:
  struct Entry {
    u32 key;
    HGrTexture texture;
  };
  Loader m_loader;
  u32 m_maxCount;
  std::list<Entry> m_entries;  // least to most recently used
  std::unordered_map<u32, std::list<Entry>::iterator> m_byKey;
};

constexpr u32 UI_ICON_ITEM_MAX = 54;
// Key of a PvP item icon: index x 340 + variant.
constexpr u32 UI_ICON_PVP_VARIANTS = 340;

constexpr u32 UI_ICON_UNLOCK_MAX = 54;

// The item icon cache (a new reference for the caller).
HGrTexture UiIconGetItemImage(u32 itemId);
// The PvP item icon of a variant: the PvP item record's file, tinted for
// the variant (a new reference). Each variant is an entry of its own.
HGrTexture UiIconGetPvpItemImage(u32 pvpIndex, u32 variant);
// The unlock icon: the unlock record's file (a new reference).
HGrTexture UiIconGetUnlockImage(u32 unlockIndex);
// Entries the caches hold (for tests and diagnostics).
u32 UiIconCountItems();
u32 UiIconCountPvpItems();
u32 UiIconCountUnlocks();
u32 UiIconCountSkills();
// Drops the item's icon and tells the windows (UI_MSG_ICON_CHANGED).
void UiIconInvalidate(u32 itemId);
// Drops the item's icon without telling anyone.
void UiIconDrop(u32 itemId);

// The skill icon: the skill's icon file from its constant record (a new
// reference), kept in the skill image's shared icon cache while it exists
// (game/ui/game/controls/gmctlskimage.h), else loaded for its caller alone.
HGrTexture UiIconGetSkillImage(u32 skillId);
// The skill icon cache's references, flush and preload (the skill image's,
// declared there too): the UI state frame holds a reference for its life.
void SkillImageIconCacheAddRef();
void SkillImageIconCacheRelease();
void SkillImageIconCacheFlush();
void SkillImagePreloadIcons(u32 count, const u32* fileIds);
// Closes the skill overlays and the placeholder and empties every cache.
void UiIconShutdown();

// Skill slots drawn into image-list cells of 56 x 56.
constexpr u32 UI_ICON_CELL = 56;
constexpr u32 UI_ICON_SMALL = 0x01;        // UiIconCreateItemImageList
constexpr u32 UI_ICON_GREYED = 0x01;       // UiIconAddOverlay
constexpr u32 UI_ICON_PLACEHOLDER = 0x04;
constexpr u32 UI_ICON_MARK_A = 0x08;
constexpr u32 UI_ICON_MARK_B = 0x10;
// An image list of `count` blank cells of 56 x 56 with a second layer for
// the overlays; UI_ICON_SMALL picks the small lists' formats.
HFrameImageList UiIconCreateItemImageList(u32 count, u32 flags);
// Creates the shared skill overlays (art 104946: the icon frame, the empty
// slot, the mark of skills with flag 0x04 and the two caller marks).
void UiIconInitSkillOverlays();
// Draws a skill slot into the cell: the placeholder (UI_ICON_PLACEHOLDER),
// the skill's icon in its frame, or the empty slot; then the marks; greyed
// with UI_ICON_GREYED.
void UiIconAddOverlay(HFrameImageList list, u32 cell, u32 skillId, u32 flags);
// Draws a file's texture into the cell, framed.
void UiIconLoadTexture(HFrameImageList list, u32 cell, const char16_t* filename);

// The header strip of the pre-game pages: 64 units high across the width.
void UiArtAddFrame(u32 frameId, float width, u32 layer);

// Art classes pushed on engine controls (both pass every message on):
// a bullet left of a text's first line, and the small three-state button.
u32 UiArtBulletProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiArtSmallButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
