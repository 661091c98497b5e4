// The input-method windows an edit control shows while the player composes
// text: the candidate window lists one page of up to ten conversion
// candidates with their numbers, pages with two buttons (horizontal list) or
// a scroll bar (vertical list) and sends the player's choice back to the
// input method through the graphics device's window operations (3 pick a
// candidate, then 2; 4 the page of a scroll position) and simulated Page Up
// and Page Down; the reading window shows up to twenty reading strings. The
// edit control creates them as its children 1 and 2 and forwards each
// input-method record as message 70. Counts above 10 candidates a page or 20
// reading strings are cut to those counts and logged.
#pragma once

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"

// Candidate window children.
constexpr u32 CTL_IME_CHILD_NEXT = 0;
constexpr u32 CTL_IME_CHILD_PREV = 1;
constexpr u32 CHILD_CANDIDATE_FIRST = 2;
constexpr u32 CHILD_CANDIDATE_TERM = 12;
constexpr u32 CTL_IME_CHILD_SCROLL = 13;
constexpr u32 CTL_IME_CHILD_PAGE_TEXT = 14;
constexpr u32 CTL_IME_CANDIDATES_MAX = 10;
constexpr u32 CTL_IME_READING_MAX = 20;

constexpr u32 CTL_IME_MSG_SHOW = 70;    // msg: CtlImeCandidates or CtlImeReading
constexpr u32 CTL_IME_MSG_PARAMS = 71;  // candidate window: param CtlImeCandParams*
constexpr u32 CTL_IME_MSG_DRAW_READING = 71;  // reading window: msg FrameTextLayoutRecord

// The default look.
constexpr u32 CTL_IME_COLOR_BACKGROUND = 0x80000000;
constexpr u32 CTL_IME_COLOR_HIGHLIGHT = 0xC8C83232;

struct CtlImeCandidates {
  u32 vertical;
  u32 total;
  u32 unused;
  s32 selected;  // absolute; -1 none
  u32 pageStart;
  u32 pageSize;
  u32 curPageSize;
  u32 firstNumber;  // the number shown before the first entry
  const char16_t* candidates;  // curPageSize texts, each ended by a 0
};

// What a skin may change; preset to the defaults.
struct CtlImeCandParams {
  FrameProc nextProc;
  FrameProc prevProc;
  FrameProc entryProc;
  FrameProc scrollProc;
  FrameProc pageTextProc;
  float prevGap;              // 2
  float scrollGap;            // 0
  float pageTextGap;          // 6
  float prefixWidth;          // 16, horizontal list
  float verticalMinWidth;     // 60
  float verticalPrefixWidth;  // 24
};

struct CtlImeReading {
  u32 row;
  u32 count;
  s32 selected;
  u32 unused;
  const char16_t* strings;  // count texts, each ended by a 0
};

u32 CtlImeCandProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlImeCandNextProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlImeCandPrevProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlImeCandEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlImeReadingProc(const FrameMsgHeader* hdr, void* msg, void* param);
