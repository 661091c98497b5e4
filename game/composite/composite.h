// Composites: character models assembled at run time from a skeleton,
// geometry pieces and textures chosen from the composite data by appearance
// and worn items, plus up to four linked item models (weapons, shields,
// carried things) at fixed action points of the skeleton. Player characters
// and heroes use player composites ("HCompositePlayer"), monsters plain
// ones built from a model file ("HComposite"); both are handles with the
// access key 'comp' that hold one reference each. Nothing is rebuilt at
// once: every change puts the composite on the pending list and the model
// changes at the next CompositeUpdatePending (once per frame, from the agent
// view's draw collection). Frame thread only; only the reference counts are
// atomic. Items are read from the item client, or through a data source
// installed in its place (CompositeSetItemDataSource; null: the item
// client again).
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlapi.h"
#include "game/item/cli/itemcli.h"
#include "game/item/itemtype.h"

using HComposite = HHandle;
constexpr u32 COMPOSITE_ACCESS_KEY = HandleKey("comp");

constexpr u32 COMPOSITE_LINKS = 4;
constexpr u32 COMPOSITE_COMPONENTS = 8;
constexpr u32 COMPOSITE_SUMMARY_WORDS = 17;
constexpr u32 COMPOSITE_NO_SLOT = 9;

// Blit ids of the model's textures.
constexpr u32 MODEL_TEX_BLITID_SKIN = 0;
constexpr u32 MODEL_TEX_BLITID_ARMOR = 1;
constexpr u32 MODEL_TEX_BLITID_TEAM = 2;
constexpr u32 MODEL_TEX_BLITID_CUBE = 4;

// Blit flags of the graphics core.
constexpr u32 COMPOSITE_BLT_BLEND = 1;
constexpr u32 COMPOSITE_BLT_PRESERVE_DEST_ALPHA = 2;
constexpr u32 COMPOSITE_BLT_PRESERVE_DEST_RGB = 4;

// The first four words of an item's data record.
struct CompositeItemData {
  u32 fileId;   // a composite id for ITEM_FLAG_COMPOSITE items, else a model file
  u8 type;
  u8 colorVariant;
  u16 color;    // packed colour
  u32 value;
  u32 flags;
};
// Fills the data of an item; false for an unknown item.
using CompositeItemDataProc = bool (*)(u32 itemId, CompositeItemData* out);
void CompositeSetItemDataSource(CompositeItemDataProc proc);

// ---- creation ----
HComposite CompositeCreatePlayer(u32 flags, u32 resolution, u32 appearance, const Coord3f& position,
                                 HModel* model, float* scale);
HComposite CompositeCreateMonster(u32 modelFile, u32 geometryFile, const Coord3f& position,
                                  HModel* model, float* scale);
HComposite CompositeCreateMonsterForAgent(u32 agent, u32 classId, const Coord3f& position,
                                          HModel* model, float* scale);

// ---- the composite's model and slots ----
HModel CompositeGetModel(HComposite composite);
// Null: none. The controlled player's composite answers where a function
// takes "composite or null".
void CompositeSetControlled(HComposite composite);
// True when the composite is the controlled player's.
bool CompositeIsControlled(HComposite composite);
void CompositeSetSlotItem(HComposite composite, u32 slot, u32 itemId, u32 colorOverride);
u32 CompositeGetSlotItemId(HComposite composite, u32 slot);
HModel CompositeGetLinkedModel(HComposite composite, u32 slot);
u32 CompositeGetItemClassFlags(HComposite composite, u32 slot);
void CompositeSetItem(HComposite composite, u32 compositeId, u32 color, u32 variant);
// Whether the player composite wears composite item `compositeId` in a
// colour of the item's (its texture colour's five values in `out`); false
// when it does not wear the item or wears it in the item's own colours.
bool CompositeGetItemColor(HComposite composite, u32 compositeId, float out[5]);

// ---- player composites ----
void CompositeClearItems(HComposite composite);
void CompositeClearEmblem(HComposite composite);
// tabard: seven words (colour 1, colour 2, emblem colour, pattern, shape,
// emblem, detail style) or null.
void CompositeSetTabard(HComposite composite, const u32* tabard, u32 teamColor);
void CompositeSetTeamColor(HComposite composite, u32 teamColor);
// 0 when race, sex or profession changed (make a new composite).
u32 CompositeApplyAppearance(HComposite composite, u32 appearance, float* scale);
u32 CompositeGetSummary(HComposite composite, u32 summary[COMPOSITE_SUMMARY_WORDS]);
void CompositeSetComponentVisibility(HComposite composite, u32 showBase, u32 hideBase,
                                     u32 showItem, u32 hideItem);
u32 CompositeGetGeometry(u32 compositeId);
HModel CompositeCreateItemModel(u32 itemId, const Coord3f& position);

// ---- textures, tabards, monsters ----
HGrTexture CompositeCreateTeamTexture(u32 resolution);
void CompositeApplyTabard(HGrTexture dest, u32 resolution, u32 teamColor, const u32* tabard);
void CompositeUpdateMonsterGeometry(HComposite composite, u32 agent);

// ---- life ----
// The item client: an item's data record changed.
void CompositeOnItemChanged(u32 itemId);
void CompositeUpdatePending();
void CompositeShutdown();
u32 CompositeGetCount();
u32 CompositeGetPendingCount();

// ---- interface images ----
HGrTexture CompositeLoadItemUiTexture(u32 itemId);
HGrTexture CompositeLoadUiTexture(u32 fileId, u32 itemFlags);
HGrTexture CompositeLoadUiTextureTinted(u32 fileId, u32 itemFlags, u32 color, u32 variant);
HGrTexture CompositeLoadUiTextureDefault(u32 fileId);
HGrTexture LoadUiTexture(u32 fileId, u32 itemFlags, u32 color, u32 variant);
void LoadUiTextureFile(const char16_t* name, HGrTexture* texture, u32 textureFlags,
                       HGrTexture* mask, u32 maskFlags);
