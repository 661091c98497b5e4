// The gold edit (GmGoldEditProc): two numeric fields, platinum and gold,
// with spin arrows and coin icons, laid out by the form "GmGoldEdit". Its
// value stays between a minimum and a maximum (all 0 at creation); by its
// styles the maximum follows the deposit limit, the withdraw limit or the
// carried gold. A typed amount outside [minimum, maximum] is refused and
// both fields show the value again; nothing typed is ever clamped.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Styles: what the maximum follows.
constexpr u32 GM_GOLD_EDIT_STYLE_DEPOSIT = 0x1000;
constexpr u32 GM_GOLD_EDIT_STYLE_WITHDRAW = 0x2000;
constexpr u32 GM_GOLD_EDIT_STYLE_CARRIED = 0x4000;
constexpr u32 GM_GOLD_EDIT_STYLE_FOLLOW = 0x7000;

constexpr u32 GM_GOLD_EDIT_CHILD_GOLD = 0;      // "EditGold"
constexpr u32 GM_GOLD_EDIT_CHILD_PLATINUM = 1;  // "EditPlat"
constexpr u32 GM_GOLD_EDIT_CHILD_GOLD_ICON = 2;
constexpr u32 GM_GOLD_EDIT_CHILD_PLATINUM_ICON = 3;
constexpr u32 GM_GOLD_EDIT_CHILD_GOLD_SPIN = 4;
constexpr u32 GM_GOLD_EDIT_CHILD_PLATINUM_SPIN = 5;

constexpr u32 GM_GOLD_EDIT_MSG_FOLLOW = 70;       // msg: flag (follow the gold messages)
constexpr u32 GM_GOLD_EDIT_MSG_GET_VALUE = 71;    // param: u32*
constexpr u32 GM_GOLD_EDIT_MSG_GET_MAX = 72;      // param: u32*
constexpr u32 GM_GOLD_EDIT_MSG_SET_VALUE = 73;    // msg: value, clamped; no notification
constexpr u32 GM_GOLD_EDIT_MSG_SET_TO_MAX = 74;   // no notification
constexpr u32 GM_GOLD_EDIT_MSG_SET_MAX = 75;      // msg: maximum; the value clamped
constexpr u32 GM_GOLD_EDIT_MSG_SET_MIN = 76;      // msg: minimum; the value clamped

constexpr u32 GM_GOLD_EDIT_NOTIFY_VALUE = 6;      // value: the new value
constexpr u32 GM_GOLD_EDIT_NOTIFY_MAX = 7;        // value: the new maximum (followed gold)
constexpr u32 GM_GOLD_EDIT_NOTIFY_BELOW_MIN = 8;  // the maximum fell below the minimum

u32 GmGoldEditProc(const FrameMsgHeader* hdr, void* msg, void* param);
