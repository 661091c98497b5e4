// The observe panel, the party window's content in observer mode: a row of
// team buttons (the observe switch), one per team of the watched game, and
// a spawn button, above the roster of the chosen team. Event-pump thread
// only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 PT_OBSERVE_CHILD_SWITCH = 0;
constexpr u32 PT_OBSERVE_CHILD_ROSTER = 1;
// Panel: 70 (param u32*) the roster view's height; 71 (msg spawn record)
// passes the record to the switch. Notifies 6 {party} when the shown team
// changes, 7 {spawn record} from the spawn button, 8 when the roster grows.
constexpr u32 PT_OBSERVE_MSG_VARIABLE = 70;
constexpr u32 PT_OBSERVE_MSG_SHOW = 71;
// Switch: 70 (param u32*) the selected party; 71 (msg spawn record) selects
// the party in word 4. Team buttons have child id party + 1, the spawn
// button child id 0. Notifies 6 {party} when a team is chosen and 7 {spawn
// record} when the spawn button is clicked.
constexpr u32 PT_SWITCH_MSG_SELECTED = 70;
constexpr u32 PT_SWITCH_MSG_SELECT = 71;
constexpr u32 PT_SWITCH_CHILD_SPAWN = 0;
constexpr u32 PT_SWITCH_BUTTON = 24;

// The spawn record: the spawn button's rectangle in the switch and the
// selected party.
struct PtSpawnRecord {
  float rect[4];
  u32 party;
};

u32 PtObserveProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtObserveSwitchProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A team's button of the switch: a check button showing its team's colour
// (team colour 7 for a team of none). Control messages 81 (msg: party id)
// makes its face, 82 (param u32*) the team colour it shows.
constexpr u32 PT_OBSERVE_BTN_MSG_TEAM = 81;
constexpr u32 PT_OBSERVE_BTN_MSG_GET_VALUE = 82;
u32 PtObserveBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
