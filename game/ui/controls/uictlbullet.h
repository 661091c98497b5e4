// The bullet: a small image (one of two cells of art 108147) before a line
// of a window's list, 10 x 10 with 2 units on its right.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_BULLET_ART = 108147;  // two 13 x 13 cells in 32 x 16
constexpr float UI_BULLET_SIZE = 10;
constexpr float UI_BULLET_BORDER_RIGHT = 2;
// Control message: msg non-zero shows cell 0, zero cell 1.
constexpr u32 UI_BULLET_MSG_SET = 74;

u32 UiCtlBulletProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The cell a bullet shows, or -1 for a frame that is none.
s32 UiCtlBulletGetCell(u32 frame);
