// Small controls around skills: the selection highlight behind a list row
// (gmctlselection), the skill card with icon, name, figures and description
// (gmctlskcard), one figure of a skill with its tooltip (gmctlskstat), and
// the edit box that gives the keyboard focus up on its own notifications
// (gmctleditfocus).
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Selection control: 70 (flag) hover, 71 (flag) selected.
constexpr u32 GM_CTL_SELECTION_MSG_HOVER = 70;
constexpr u32 GM_CTL_SELECTION_MSG_SELECTED = 71;
u32 GmCtlSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Skill card: 70 agent, 71 entry flags (bit 0 desaturated, bit 1 tag 903,
// bit 2 tag 904), 72 skill.
constexpr u32 GM_CTL_SK_CARD_MSG_SET_AGENT = 70;
constexpr u32 GM_CTL_SK_CARD_MSG_SET_FLAGS = 71;
constexpr u32 GM_CTL_SK_CARD_MSG_SET_SKILL = 72;
// Children of the card.
enum : u32 {
  GM_CTL_SK_CARD_CHILD_ICON = 0,
  GM_CTL_SK_CARD_CHILD_STAT2 = 1,
  GM_CTL_SK_CARD_CHILD_STAT3 = 2,
  GM_CTL_SK_CARD_CHILD_STAT4 = 3,
  GM_CTL_SK_CARD_CHILD_STAT1 = 4,
  GM_CTL_SK_CARD_CHILD_DESC = 5,
  GM_CTL_SK_CARD_CHILD_TAG = 6,
  GM_CTL_SK_CARD_CHILD_NAME = 7,
};
// Notifications of a drag from the card: 7 asks whether it may start (out
// u32 preset 0 through the param), 6 asks the drag frame's size (out float
// pair preset 56 x 56).
constexpr u32 GM_CTL_SK_CARD_NOTIFY_DRAG_SIZE = 6;
constexpr u32 GM_CTL_SK_CARD_NOTIFY_DRAG_ALLOWED = 7;
constexpr u32 GM_CTL_SK_DRAG_KIND = 8;
struct GmCtlSkDragData {
  u32 skill;
  u32 agent;
  u32 kind;  // 8
};
u32 GmCtlSkCardProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Skill stat: create parameter {skill, kind}.
struct GmCtlSkStatCreate {
  u32 skill;
  u32 kind;
};
constexpr u32 GM_CTL_SK_STATS = 10;
constexpr u32 GM_CTL_SK_STAT_ART = 9131;
u32 GmCtlSkStatProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The figure's coded value text, its icon cell and its tooltip's coded
// text.
std::u16string GmCtlSkStatValueText(u32 skill, u32 kind);
u32 GmCtlSkStatIconCell(u32 kind);
std::u16string GmCtlSkStatTipText(u32 skill, u32 kind);
// The figures a card shows for a skill: the kinds of its stat children 1 to
// 4 (GM_CTL_SK_STATS where a child is missing).
void GmCtlSkCardStatKinds(u32 skill, u32 kinds[4]);

// An edit box class (base UiCtlEditProc) that drops the keyboard focus on
// its notifications 9 (Enter), 10 (Escape) and 11 (Tab) unless bit 1, 2 or
// 4 of the header's flags word holds it.
u32 GmCtlEditFocusProc(const FrameMsgHeader* hdr, void* msg, void* param);
