// The skill image: one skill as a square icon in a frame coloured by the
// skill's type, with up to fifteen effect children (gmctlskimageeffect)
// stacked on it. The one skill icon of the game: every window that shows a
// skill creates it as a child and drives it with control messages 70 to 87.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/controls/gmctltexturecache.h"

constexpr u32 GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME = 0x1000;
constexpr u32 GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS = 0x2000;

constexpr u32 GM_CTL_SKILL_IMAGE_MSG_CAPTURE = 70;
// The content layer of the icon itself (a unit square scaled to the
// image's client size).
constexpr u32 GM_CTL_SKILL_IMAGE_ICON_LAYER = 5;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL = 71;   // param: GmCtlSkImageIconModel*
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_AGENT = 72;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE = 73;   // msg: const u32[2] or null
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE_TIMER = 74;  // msg: const float*
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_A = 75;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED = 76;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR = 77;    // msg: const float[2] or null
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE = 78;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_B = 79;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_KEY = 80;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_HOVER = 81;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SHOW_CYCLING = 82;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_C = 83;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP = 84;  // msg: const float[2] or null
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED = 85;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT = 86;
constexpr u32 GM_CTL_SKILL_IMAGE_MSG_SET_SKILL = 87;

// The effect children by id.
enum : u32 {
  GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_A = 0,
  GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE = 1,
  GM_CTL_SKILL_IMAGE_CHILD_CAPTURE = 2,
  GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR = 3,
  GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE = 4,
  GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_B = 5,
  GM_CTL_SKILL_IMAGE_CHILD_KEY = 6,
  GM_CTL_SKILL_IMAGE_CHILD_LOADING = 7,
  GM_CTL_SKILL_IMAGE_CHILD_HOVER = 8,
  GM_CTL_SKILL_IMAGE_CHILD_CYCLING = 9,
  GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_C = 10,
  GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT = 11,
  GM_CTL_SKILL_IMAGE_CHILD_SWEEP = 12,
  GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS = 13,
  GM_CTL_SKILL_IMAGE_CHILD_SELECTED = 14,
  GM_CTL_SKILL_IMAGE_CHILDREN = 15,
};

// Art of the control.
constexpr u32 GM_CTL_SKILL_IMAGE_ART_FRAMES = 265556;
constexpr u32 GM_CTL_SKILL_IMAGE_ART_EMPTY = 265559;
constexpr u32 GM_CTL_SKILL_IMAGE_MATERIAL_FLAGS = 992;
constexpr u32 GM_CTL_SKILL_IMAGE_DESATURATION_FALLBACK = 0xC0404040;
constexpr u32 GM_CTL_SKILL_IMAGE_FLUSH_KEEP = 100;
// A preload leaves at most this many records (unreferenced ones trimmed).
constexpr u32 GM_CTL_SKILL_IMAGE_PRELOAD_MAX = 256;

// Reply of GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL: a duplicate of the icon
// model (the caller closes it) and the unit rectangle.
struct GmCtlSkImageIconModel {
  HGrModel model;
  float rect[4];
};

u32 GmCtlSkImageProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The frame cell (0..11) and the type colour of a skill by the control's
// styles; skill 0 is the empty slot.
u32 GmCtlSkImageFrameCell(u32 skill, u32 styles);
u32 GmCtlSkImageTypeColour(u32 skill, u32 styles);
// Requirement marks: the combo mark a skill provides (6 none), the target
// mark of required target bits (6 none), the weapon mark of a weapon mask
// (9 none) and the weapon bit of an item type (0 none).
u32 GmCtlSkImageProvidedMark(u32 skill);
u32 GmCtlSkImageTargetMark(u32 required);
u32 GmCtlSkImageWeaponMark(u32 mask);
u32 GmCtlSkImageWeaponBit(u32 itemType);

// The shared icon cache of every skill icon: the first reference makes it,
// the last destroys it; the skill image class holds one while any skill
// image exists, the UI state frame one for its life.
void SkillImageIconCacheAddRef();
void SkillImageIconCacheRelease();
// Trims the cache to GM_CTL_SKILL_IMAGE_FLUSH_KEEP unreferenced textures.
void SkillImageIconCacheFlush();
// The cache, or null while nobody holds it (diagnostics and tests).
GmCtlTextureCache* SkillImageIconCacheGet();
// Makes sure the cache holds a record for each icon file (loading missing
// ones) without taking references; the cache must exist.
void SkillImagePreloadIcons(u32 count, const u32* fileIds);
// A one-quad model on model layer 6 over rect {left, bottom, right, top},
// showing the cell at texPos of size texDims of the material (the bottom
// edge takes texPos.y + texDims.y). The material must not be null.
HGrModel SkillImageDrawIcon(const float rect[4], HGrMaterial material, const float texPos[2],
                            const float texDims[2]);

// The conversion the icon cache uses on a device of these capability bits
// (GR_METRIC_CAPS): true when icons are copied into 64 x 64 textures of
// pixel format 15.
bool GmCtlSkImageNeedsConversion(u32 caps);
