// What the character previews of the screens before play and the game
// view's doll share: one light set for every preview model (counted: the
// first user creates it, the last one closes it), the rule that puts an
// item into a preview composite's slot (the two weapon slots need care),
// and the idle stance that fits the weapon held. Item ids count only when
// the item client knows them (ItemCliValidate); an unknown id is an empty
// slot. Interface thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"
#include "game/composite/composite.h"

// Composite slots of the preview (the composite's equipment slots).
constexpr u32 UI_CHAR_MODEL_SLOTS = 9;
// UiCharModelSetComposite flags: empty slot 4, 7 or 8 instead of setting
// it; play the stance with the stance flag.
constexpr u32 UI_CHAR_MODEL_HIDE_HEAD = 0x01;
constexpr u32 UI_CHAR_MODEL_STANCE_FLAG = 0x02;
constexpr u32 UI_CHAR_MODEL_HIDE_COSTUME = 0x04;
constexpr u32 UI_CHAR_MODEL_HIDE_COSTUME_HEAD = 0x08;
// The item type whose stance is played when no item is held.
constexpr u32 UI_CHAR_MODEL_NO_ITEM_TYPE = 46;

// The shared lights: each user adds a reference and releases it; the
// models are lit by the set's zone.
void UiCharModelAddRefLights();
void UiCharModelReleaseLights();
void UiCharModelSetLights(u32 count, const HGrModel* models);
// One word of state the previews share: the chat window stores 1 while it
// exists and 0 when it goes.
void UiCharModelSetSharedValue(u32 value);
u32 UiCharModelGetSharedValue();

// Puts the item of `slot` (itemIds[slot], coloured by colours[slot] when
// colours are given) into the composite. Slots 0 and 1 are the weapons: a
// two-handed item in slot 0 empties slot 1; setting either plays the stance
// of the item held (UiCharModelPlayStance on `model`).
void UiCharModelSetComposite(HComposite composite, HModel model,
                             const u32 itemIds[UI_CHAR_MODEL_SLOTS],
                             const u32* colours, u32 slot, u32 flags);

// Plays the idle stance that fits the item (0: none held): the first of
// the item type's preferred stances the model has, else its first sequence.
void UiCharModelPlayStance(HModel model, u32 itemId, u32 flag);

// Tests: the shared set's reference count, zone and lights (null while
// there is none).
u32 IUiCharModelLightRefCount();
HGrLightZone IUiCharModelLightZone();
HGrLight IUiCharModelLight(u32 index);
