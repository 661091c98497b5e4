// The agent status control and the target frame. The status control shows
// one agent (or one player's agent) in a strip: the name line with
// professions and level, a health and/or an energy bar, the status dot and,
// for the other players of the own party in an outpost, a ready marker. Its
// styles choose the parts. It reads the agent view for health, energy,
// status and selection and refreshes its bars every frame tick; a click
// selects the agent (or calls it to the party on the own bars while the
// call key is held). The target frame (the game view's "Target") shows the
// manual selection in a status control over a tooltip-look background
// tinted with the target's name colour, with a button that clears it.
// Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children of the status control.
constexpr u32 AGENT_STATUS_CHILD_ACTION = 0;
constexpr u32 AGENT_STATUS_CHILD_READY = 1;
constexpr u32 AGENT_STATUS_CHILD_NAME = 2;
constexpr u32 AGENT_STATUS_CHILD_HEALTH = 3;
constexpr u32 AGENT_STATUS_CHILD_ENERGY = 4;
constexpr u32 AGENT_STATUS_CHILD_DOT = 5;

// Styles.
constexpr u32 AGENT_STATUS_STYLE_NO_DOT = 0x1000;
constexpr u32 AGENT_STATUS_STYLE_BAR = 0x2000;
constexpr u32 AGENT_STATUS_STYLE_ACTION_ICON = 0x4000;
constexpr u32 AGENT_STATUS_STYLE_HIGHLIGHT = 0x8000;
constexpr u32 AGENT_STATUS_STYLE_SHOW_ENERGY = 0x10000;
constexpr u32 AGENT_STATUS_STYLE_SHOW_HEALTH = 0x20000;
constexpr u32 AGENT_STATUS_STYLE_TRACK_VIEW = 0x40000;
constexpr u32 AGENT_STATUS_STYLE_OWN = 0x80000;
constexpr u32 AGENT_STATUS_STYLE_COLOR_BYTE = 0x100000;
constexpr u32 AGENT_STATUS_STYLE_DIMMED = 0x200000;
constexpr u32 AGENT_STATUS_STYLE_ALWAYS_NAMED = 0x400000;

// Control messages.
constexpr u32 AGENT_STATUS_MSG_SET_AGENT = 70;       // msg: agent id
constexpr u32 AGENT_STATUS_MSG_SET_PRESENT = 71;     // msg: 0 absent, else present
constexpr u32 AGENT_STATUS_MSG_SET_PLAYER = 72;      // msg: player id
constexpr u32 AGENT_STATUS_MSG_SET_SELECTED = 73;    // msg: flag
constexpr u32 AGENT_STATUS_MSG_SET_NAME = 74;        // msg: coded text
constexpr u32 AGENT_STATUS_MSG_SET_PROFESSIONS = 75;  // msg: const GmAgentNameProfessions*
// The flags below and the agent shown (param: u32*), for windows and
// tests that read them back.
constexpr u32 AGENT_STATUS_MSG_GET_FLAGS = 76;
constexpr u32 AGENT_STATUS_MSG_GET_AGENT = 77;  // param: u32*

// Flags of the shown agent.
constexpr u32 AGENT_STATUS_FLAG_DEAD = 0x1;
constexpr u32 AGENT_STATUS_FLAG_ABSENT = 0x2;
constexpr u32 AGENT_STATUS_FLAG_MOUSE_OVER = 0x4;
constexpr u32 AGENT_STATUS_FLAG_NO_VIEW = 0x8;
constexpr u32 AGENT_STATUS_FLAG_SELECTED = 0x10;

// The bars' scale: 2048 is full.
constexpr u32 AGENT_STATUS_BAR_FULL = 2048;

// The name colour of the flags (HIGHLIGHT style given as highlight).
u32 GmAgentStatusNameColor(u32 flags, bool highlight);
// The health bar's skin for a stat record's status flags.
u32 GmAgentStatusHealthSkin(u32 statusFlags);

// One stat as the bar shows it.
struct GmAgentStatusStat {
  float fraction;     // 0..1, at most the cap
  u32 maximum;        // points
  float regeneration; // per second
  float cap;          // 0..1
  u32 statusFlags;
};
struct GmAgentStatusBar {
  u32 value;   // 0..2048
  u32 limit;   // 0..2048
  bool hasNumber;
  u32 number;  // the own bars' points
  s32 pips;    // the own bars' regeneration marks
};
// scale 0 for none.
GmAgentStatusBar GmAgentStatusBarFor(const GmAgentStatusStat& stat, bool own, float pipDivisor,
                                     float minimumNumber, float scale);
// The size the control asks for within W x H.
void GmAgentStatusMeasure(u32 styles, float width, float height, float out[2]);
// The party calls a click on an own bar with the call key held sends:
// kind 0 for a dead character, else 5 with a health bar and then 1 with an
// energy bar. Writes at most two kinds and returns how many.
u32 GmAgentStatusCallKinds(bool dead, bool health, bool energy, u32 out[2]);

u32 GmAgentStatusProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmAgentReadyMarkerProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the target frame ----
constexpr u32 AGENT_SELECTION_CHILD_STATUS = 0;
constexpr u32 AGENT_SELECTION_CHILD_BACKGROUND = 1;
constexpr u32 AGENT_SELECTION_CHILD_CLEAR = 2;
// The status control's styles in the target frame: the health bar, and the
// core actions' button at its left.
constexpr u32 AGENT_SELECTION_STATUS_STYLES = 0x24100;

u32 GmAgentSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmAgentSelectionClearBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Shows the current manual selection (the automatic target alone shows
// nothing).
void GmAgentSelectionUpdate(u32 frame);
// The background tint of a target: 0 for none.
u32 GmAgentSelectionTint(u32 agent);
