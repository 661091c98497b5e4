// The expand button of a group header: a check box drawn as one of four
// 16 x 16 cells of art 193142 (closed, closed hovered, open, open hovered),
// checked while the group is open. It clicks on the press.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_BTN_EXPAND_ART = 193142;  // four 16 x 16 cells in 32 x 32
constexpr u32 UI_BTN_EXPAND_STYLES = 0x18000;  // check box, clicked on the press

u32 UiCtlBtnExpandProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The cell a button in that state shows.
u32 UiCtlBtnExpandCell(bool checked, bool hovered);
