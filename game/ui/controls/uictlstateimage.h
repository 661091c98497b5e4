// The state image: a class added to a control that draws one 32 x 16 cell
// of its own image list (art 900000, three cells in a row) over the frame
// by the control's state: cell 1 while the mouse is over it or it is
// pushed, 2 while it is disabled, 0 otherwise.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_STATE_IMAGE_ART = 900000;  // an art id of ours
constexpr u32 UI_STATE_IMAGE_NORMAL = 0;
constexpr u32 UI_STATE_IMAGE_ACTIVE = 1;
constexpr u32 UI_STATE_IMAGE_DISABLED = 2;

u32 UiCtlStateImageProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The cell the class draws for a frame now.
u32 UiCtlStateImageCell(u32 frame);
