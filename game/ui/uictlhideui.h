// The hide-UI box: a check box that, while checked, hides the hideable
// interface and the mouse cursor after a spell without input, so that only
// the scenery is seen. One second after the last mouse movement, mouse
// button or key it counts 10 seconds down in its caption; at 0 the
// interface and the cursor go; any mouse movement, button or key brings
// them back and starts the wait again. The interface is never left hidden
// by a box that goes away. There is one box at a time: a new one destroys
// the one that was there. The interface and cursor counters are shared
// (FrameShowInterface, FrameSetSysCursor): the box's hide is one step down,
// its show one step up.
#pragma once

#include "engine/event/event.h"
#include "engine/frame/frame.h"

constexpr u32 UI_HIDE_UI_CAPTION = 50513;
constexpr float UI_HIDE_UI_DELAY_SECONDS = 1.0f;
constexpr s32 UI_HIDE_UI_COUNTDOWN_SECONDS = 10;
constexpr u32 UI_HIDE_UI_TIMER = 1;
// Control message: msg non-zero checks the box (without a new caption),
// zero unchecks it.
constexpr u32 UI_HIDE_UI_MSG_SET = 71;

u32 UiCtlHideUiProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The handler the box registers for mouse movements, buttons and keys
// while it is checked.
void UiCtlHideUiOnInput(const EventHeader& header, const void* record);
// The box there is now (0 for none), whether it has hidden the interface,
// and whether it is counting down.
u32 UiCtlHideUiGetFrame();
bool UiCtlHideUiIsHiding();
bool UiCtlHideUiIsCounting();
