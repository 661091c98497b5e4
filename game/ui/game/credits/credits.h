// The credits: the categories of a chapter's credits (heading, name line,
// a centred list and a two-column list), shown either by the browsing
// dialog (style 0x1000: a chapter drop list over a scrolling view; the game
// view's child 3 on UI message 0x1000016b) or as a roll that scrolls one
// chapter through the window at 16 units a second from the simulated clock
// and then closes (the game view's child 2 on 0x10000097). Event-pump
// thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 CREDITS_STYLE_BROWSE = 0x1000;
constexpr u32 CREDITS_MSG_CHAPTER = 70;  // msg: chapter
constexpr u32 CREDITS_CHILD_LIST = 0;    // roll: the list; browse: the panel over it
constexpr u32 CREDITS_CHILD_CHAPTERS = 1;
constexpr u32 CREDITS_CHAPTERS = 5;
constexpr float CREDITS_ROLL_SPEED = 16;  // units a second
// Child codes of a category block.
constexpr u32 CREDITS_CHILD_HEADING = 0;
constexpr u32 CREDITS_CHILD_NAME = 1;
constexpr u32 CREDITS_CENTRED_FIRST = 2;
constexpr u32 CREDITS_CENTRED_TERM = 0x1000002;
constexpr u32 CREDITS_COLUMNS_FIRST = 0x1000003;
constexpr u32 CREDITS_COLUMNS_TERM = 0x11000003;
// The browsing dialog's place (its default size and rectangle).
constexpr float CREDITS_BROWSE_X = 362;
constexpr float CREDITS_BROWSE_Y = 234;
constexpr float CREDITS_BROWSE_SIZE = 300;

u32 CreditsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CreditsCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The entries of a list text: its decoded words cut at ";".
std::vector<std::u16string> CreditsSplit(const std::u16string& text);
// The roll's position and end, for the view and tests.
void CreditsGetRoll(u32 window, float* position, float* end);
