// The effect monitor: the strip of icons on the combat HUD that shows what
// acts on one agent. In effects mode one icon per skill whose effects lie on
// the agent (its strongest level, a timer that blinks before it runs out),
// and icons for the effect timer, the morale and the gauge of skill 1912; in
// upkeep mode (style GM_EFFECT_STYLE_UPKEEP) one icon per effect the agent
// maintains on others. Icons are children of the monitor with their effect
// code as child id, kept in the order of their sort groups and laid out in
// rows or columns that grow away from the nearest screen edges.
//
// Everything the character client reports arrives as UI messages; skill and
// buff ids and levels from the server are checked where they enter (a bad
// one is logged and dropped). Frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Effect codes (child ids of the icons).
constexpr u32 CTL_EFFECT_GAUGE = 1;
constexpr u32 CTL_EFFECT_TIMER = 2;
constexpr u32 CTL_EFFECT_MORALE = 3;
constexpr u32 CTL_EFFECT_SKILL_FIRST = 4;
constexpr u32 CTL_EFFECT_SKILL_TERM = 0x1000004;
constexpr u32 CTL_EFFECT_UPKEEP_FIRST = 0x1000004;
constexpr u32 CTL_EFFECT_UPKEEP_TERM = 0x2000004;

// The skill whose effect shows as the gauge.
constexpr u32 GM_EFFECT_GAUGE_SKILL = 1912;
// A morale value that changes nothing.
constexpr u32 GM_EFFECT_MORALE_NEUTRAL = 100;
// The highest effect level the server may send: levels above 99 carry 100
// as a mark and show without it.
constexpr u32 GM_EFFECT_LEVEL_MAX = 199;
// Sort groups (an icon's frame data); 14 not yet assigned.
constexpr u32 GM_EFFECT_GROUP_NONE = 14;

// Monitor frame styles.
constexpr u32 GM_EFFECT_STYLE_FIXED = 0x1000;
constexpr u32 GM_EFFECT_STYLE_UPKEEP = 0x2000;
constexpr u32 GM_EFFECT_STYLE_ICON_STYLES = 0x4000;

// Control messages of the monitor.
constexpr u32 GM_EFFECT_MSG_WATCH = 70;      // msg: const u32* agent
constexpr u32 GM_EFFECT_MSG_ICON_SIZE = 71;  // msg: const float* size
// Control messages of the icons.
constexpr u32 GM_EFFECT_ICON_MSG_ACTIVATE = 70;
constexpr u32 GM_EFFECT_ICON_MSG_ORIENTATION = 71;  // msg: the orientation word
constexpr u32 GM_EFFECT_ICON_MSG_ADD = 72;          // msg: const CharBuffTarget*

// Orientation bits.
constexpr u32 GM_EFFECT_ORIENT_RIGHT = 0x1;  // centre in the right half
constexpr u32 GM_EFFECT_ORIENT_LOW = 0x2;    // centre in the lower half
constexpr u32 GM_EFFECT_ORIENT_TALL = 0x4;   // taller than wide

u32 GmEffectProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The icon procedures (children of the monitor).
u32 GmEffectSkillProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmEffectUpkeepProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmEffectGaugeProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmEffectTimerProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmEffectMoraleProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The sort group of an effect code (the skill's type for a skill effect);
// GM_EFFECT_GROUP_NONE for a skill type no group takes.
u32 GmEffectSortGroup(u32 code);
// The level a skill effect icon shows for its strongest instance's level.
u32 GmEffectShownLevel(u32 level);
// What a skill effect icon shows (tests and windows): its level, the number
// of effect instances, and its timer {duration, elapsed}, duration 0 when it
// runs none.
struct GmEffectSkillState {
  u32 level;
  u32 instances;
  float duration;
  float elapsed;
};
bool GmEffectGetSkillState(u32 icon, GmEffectSkillState* out);
// The text a morale icon shows: the morale's difference from 100 with its
// sign and a percent sign ("+10%", "-15%").
void GmEffectMoraleText(u32 morale, char16_t out[16]);
