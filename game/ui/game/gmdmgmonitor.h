// The damage monitor: a HUD panel of the game view ("DamageMonitor", child
// 14) listing the skills behind recent damage: one entry per skill with its
// icon, its name and, from the second hit on, the hit count. An entry fades
// out 4.75 s after its last hit (not while the mouse rests on its icon, and
// not while the controlled character lies dead) and is then free for the
// next skill; when no entry is free and no new one fits, the oldest is
// reused. The agent view announces each damage with UI message 0x1000000B
// {amount, skill id}; skill id 0 (and ids past the skill table) are
// ignored. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 UI_MSG_DAMAGE = 0x1000000B;  // {amount, skill id}
struct GmDmgMessage {
  u32 amount;
  u32 skill;
};

constexpr float DMG_ENTRY_SECONDS = 4.75f;  // from the last hit to the fade
constexpr float DMG_FADE_SECONDS = 0.25f;
constexpr float DMG_FREE_OPACITY = 0.05f;
constexpr u32 DMG_COUNT_TEXT = 55319;       // {1: hit count}
constexpr u32 DMG_ICON_CELLS = 10;

// Children of an entry.
constexpr u32 DMG_ENTRY_CHILD_ICON = 0;
constexpr u32 DMG_ENTRY_CHILD_NAME = 1;
constexpr u32 DMG_ENTRY_CHILD_COUNT = 2;
// Control messages of an entry.
constexpr u32 DMG_ENTRY_MSG_RESET = 70;
constexpr u32 DMG_ENTRY_MSG_GET_AGE = 71;  // param: float*
constexpr u32 DMG_ENTRY_MSG_GET_DATA = 72; // param: GmDmgMessage* {summed amount, skill}
constexpr u32 DMG_ENTRY_MSG_HIT = 73;
constexpr u32 DMG_ENTRY_MSG_SET = 74;      // msg: const GmDmgMessage*
constexpr u32 DMG_ENTRY_MSG_GET_HITS = 75; // param: u32* the hit count
// The monitor's control message: the next entry number (param: u32*).
constexpr u32 DMG_MONITOR_MSG_NEXT_NUMBER = 70;
// The monitor's child: the list of entries.
constexpr u32 DMG_MONITOR_CHILD_LIST = 0;

u32 GmDmgMonitorProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDmgEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
void GmDmgMonitorOnDamage(u32 monitor, const GmDmgMessage& message);
// Line height x 0.5 + 32 of the monitor's frame.
float GmDmgEntryHeight(u32 frame);
// The entry lies in the right quarter of its parent (its layout mirrors).
bool GmDmgEntryIsRightSide(u32 entry, const float size[2]);
// The hit count an entry shows (1 until the second hit).
u32 GmDmgEntryHits(u32 entry);
