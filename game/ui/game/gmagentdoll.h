// The agent doll: the 3-D portrait of one agent for roster and commander
// windows. It owns a character doll (GmDollProc, child 1) and feeds it the
// agent's model, appearance, equipment, tabard and visibility toggles,
// keeping them current through the agent view's and the clients' UI
// messages. Items dropped on it are equipped on that agent (broadcast
// UI_MSG_EQUIP_ITEM_ON_AGENT); the doll's press and pointer notifications
// go on to the parent as 8 and 9. Optional children draw a panel border and
// two highlight borders. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 AGENT_DOLL_CHILD_BORDER = 0;
constexpr u32 AGENT_DOLL_CHILD_DOLL = 1;
constexpr u32 AGENT_DOLL_CHILD_HIGHLIGHT = 2;

constexpr u32 AGENT_DOLL_STYLE_ENABLE_BACKGROUND = 0x1000;
constexpr u32 AGENT_DOLL_STYLE_BORDER = 0x2000;
constexpr u32 AGENT_DOLL_STYLE_NAME_TIP = 0x4000;

// Control messages (70..83 are the doll's own and must not be sent here).
constexpr u32 AGENT_DOLL_MSG_SET_AGENT = 84;       // msg: agent id
constexpr u32 AGENT_DOLL_MSG_SET_BACKGROUND = 85;  // msg: const GmAgentDollColour*
constexpr u32 AGENT_DOLL_MSG_HIGHLIGHT_0 = 86;     // msg: flag (the hover highlight)
constexpr u32 AGENT_DOLL_MSG_HIGHLIGHT_1 = 87;     // msg: flag (the selection highlight)
constexpr u32 AGENT_DOLL_MSG_MOUSE = 88;           // msg: const GmDollMouse*
constexpr u32 AGENT_DOLL_MSG_TABARD = 89;          // msg: 28 bytes or null
constexpr u32 AGENT_DOLL_MSG_VIEW = 90;            // msg: const GmDollView*
// The shown agent (param: u32*), for windows and tests that read it back.
constexpr u32 AGENT_DOLL_MSG_GET_AGENT = 91;

constexpr u32 UI_MSG_EQUIP_ITEM_ON_AGENT = 0x1000019d;  // {item id, agent id}

// The background colour word and its flag word (1: at once).
struct GmAgentDollColour {
  u32 argb;
  u32 immediate;
};

// Notifications to the parent.
constexpr u32 AGENT_DOLL_NOTIFY_PRESS = 8;  // value: the button; param: the press record
constexpr u32 AGENT_DOLL_NOTIFY_OVER = 9;   // value: the pointer-over flag

// Drag answers.
constexpr s32 AGENT_DOLL_ACCEPT_GOLD = 5;
constexpr s32 AGENT_DOLL_ACCEPT_ITEM = 6;

u32 GmAgentDollProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmAgentDollHighlightProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The doll's visibility bits for the controlled character: v the visibility
// flags, mapKind 0 outpost / 1 game map, mapFlags the map's flags, tabard
// whether a tabard copy is kept.
u32 GmAgentDollVisibilityBits(u32 v, u32 mapKind, u32 mapFlags, bool tabard);
// The answer to a drag of `kind` (4 gold, 5 an item) over a doll of the
// agent: 0 refuses.
s32 GmAgentDollAcceptsDrag(u32 agent, u32 kind, u32 item);
