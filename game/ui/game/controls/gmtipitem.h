// Item tooltips: the frames the frame system builds when the pointer rests
// on an item (FrameSetTooltip with one of the procedures below and its
// create record). Each is a bold title over a description, two markup-text
// children laid out top to bottom and at most GM_TIP_ITEM_MAX_WIDTH wide,
// on the game's tip box (UiCtlTipProc). The item tooltips refill their
// texts when the item client announces that their item changed
// (UI_MSG_ITEM_CHANGED). The records are copied by the frame system; the
// procedures read them only while the tooltip frame is created.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr float GM_TIP_ITEM_MAX_WIDTH = 400;
// The gap between a title and its description.
constexpr float GM_TIP_ITEM_GAP = 5;
// Tooltip frame style: show the item at the level of the agent holding it.
constexpr u32 GM_TIP_ITEM_STYLE_LEVEL = 0x1000;
// The name flags the item image passes.
constexpr u32 GM_TIP_ITEM_FLAGS_ALL = 255;

// Children of a tooltip frame.
constexpr u32 GM_TIP_CHILD_DESCRIPTION = 0;
constexpr u32 GM_TIP_CHILD_TITLE = 1;
constexpr u32 GM_TIP_CHILD_STACK = 2;          // the stack tooltip
constexpr u32 GM_TIP_CHILD_DESCRIPTION_2 = 2;  // the comparison tooltip
constexpr u32 GM_TIP_CHILD_TITLE_2 = 3;

// Texts.
constexpr u32 GM_TIP_TEXT_NO_DESCRIPTION = 1;
constexpr u32 GM_TIP_TEXT_STACKS = 1060;  // {name, stacks, stack size}
constexpr u32 GM_TIP_TEXT_STACK = 1061;   // {name, stack size}
constexpr u32 GM_TIP_TEXT_ELEMENT = 2457;  // + bit 0 of the element's flags
constexpr u32 GM_TIP_TITLE_STYLE = 7;

// Create records.
struct GmTipItemCreate {  // GmTipItemProc, GmTipPvpItemProc
  u32 item;
  u32 flags;
};
struct GmTipItemExCreate {  // GmTipItemExProc
  u32 item;
  u32 quantity;
  u32 flags;
};
struct GmTipItemStackCreate {  // GmTipItemStackProc
  u32 item;
  u32 stackSize;  // not 0
  u32 flags;
};
struct GmTipItemCompareCreate {  // GmTipItemCompareProc
  u32 first;
  u32 second;
  u32 flags;
};
struct GmTipElementCreate {  // GmTipElementProc
  u32 element;  // below ITEM_ELEMENTS
};

u32 GmTipItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmTipPvpItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmTipItemExProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmTipItemStackProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmTipItemCompareProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmTipElementProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The size of a title over its description within `avail` {width,
// height}: the two stacked with the gap, never larger than `avail`.
void GmTipMeasurePair(u32 frameId, u32 titleChild, u32 descriptionChild, const float avail[2],
                      float out[2]);
// The stack line's coded text: 1060 {name, whole stacks, stack size} when
// the item fills at least one stack, else 1061 {name, stack size}.
const char16_t* GmTipStackText(u32 item, u32 stackSize, u32 flags);
