// The agent commander: a small floating window that commands one hero (or
// shows a henchman or other party agent). Three buttons choose the hero's
// behaviour mode (CharCliPetSetAiMode), one locks the hero on the player's
// target or releases it (or drops a carried bundle), and the window shows
// the agent's doll, skill bar, health and energy bars and effects. The game
// view owns seven of them as the floating dialogs "AgentCommander0".. "6"
// and tells each its agent with control message 70. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children.
constexpr u32 AGENT_COMMANDER_CHILD_MODE_FIRST = 0;  // modes 0..2
constexpr u32 AGENT_COMMANDER_CHILD_DOLL = 3;
constexpr u32 AGENT_COMMANDER_CHILD_EFFECTS = 4;
constexpr u32 AGENT_COMMANDER_CHILD_SKILL_BAR = 5;
constexpr u32 AGENT_COMMANDER_CHILD_ENERGY = 6;
constexpr u32 AGENT_COMMANDER_CHILD_HEALTH = 7;
constexpr u32 AGENT_COMMANDER_CHILD_TARGET = 8;
constexpr u32 AGENT_COMMANDER_CHILD_UPKEEP = 9;

constexpr u32 AGENT_COMMANDER_MODES = 3;  // CHAR_AI_MODES

// Control messages of the window and its buttons.
constexpr u32 AGENT_COMMANDER_MSG_SET_AGENT = 70;  // msg: agent id
constexpr u32 AGENT_COMMANDER_MSG_SET_MODE = 71;   // mode button: msg: its mode
// The agent shown (param: u32*), for the game view and tests.
constexpr u32 AGENT_COMMANDER_MSG_GET_AGENT = 72;

// UI messages between the commanders and the party windows; ours, above
// every id the other windows use.
constexpr u32 UI_MSG_HERO_COMMANDER_OPENED = 0x100001d0;  // {agent}
constexpr u32 UI_MSG_HERO_COMMANDER_CLOSED = 0x100001d1;  // {agent}
constexpr u32 UI_MSG_HERO_COMMANDER_QUERY = 0x100001d2;   // GmCommanderQuery
constexpr u32 UI_MSG_HERO_COMMANDER_REFRESH_ID = 0x10000184;  // {agent}

// A query: is a commander of the agent open? Windows set `open` to 1.
struct GmCommanderQuery {
  u32 agent;
  u32 open;
};

// Texts.
constexpr u32 AGENT_COMMANDER_TEXT_MODE_FIRST = 44156;  // + mode
constexpr u32 AGENT_COMMANDER_TEXT_TITLE_HERO = 50497;
constexpr u32 AGENT_COMMANDER_TEXT_TITLE = 44155;
constexpr u32 AGENT_COMMANDER_TEXT_BUNDLE = 57912;
constexpr u32 AGENT_COMMANDER_TEXT_NOT_GAME_MAP = 56288;
constexpr u32 AGENT_COMMANDER_TEXT_LOCKED = 56286;
constexpr u32 AGENT_COMMANDER_TEXT_ATTACK = 56285;
constexpr u32 AGENT_COMMANDER_TEXT_NO_TARGET = 56287;

u32 GmAgentCommanderProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmAgentCommanderModeButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmAgentCommanderTargetButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);

// A character view (kind 219) whose allegiance is 2 or 3.
bool GmAgentCommanderIsAttackable(u32 agent);
// Whether the target button of the agent's commander is enabled now.
bool GmAgentCommanderTargetEnabled(u32 agent);
// The target button's image: 2 disabled, else 3 with a bundle, 1 with a
// locked target, 0.
u32 GmAgentCommanderTargetImage(bool enabled, bool bundle, bool locked);
// The target button's tooltip text id for the agent now.
u32 GmAgentCommanderTargetTextId(u32 agent);
