// What the options pages share: their drop lists' selection, items and
// data, read and set through the list control's messages, and the two
// layout messages of a page that one arrange function measures and places.
#pragma once

#include "base/rtl/types.h"
#include "engine/controls/ctldroplist.h"
#include "engine/frame/frame.h"

// The selected item's index; CTL_DROPLIST_INDEX_NULL (as s32) when none.
inline s32 OptListSelection(u32 list) {
  u32 index = u32(CTL_DROPLIST_INDEX_NULL);
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
  return s32(index);
}

// The data of item `index`.
inline u32 OptListItemData(u32 list, s32 index) {
  CtlDropListData d = {u32(index), 0};
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_DATA, &d, nullptr);
  return d.data;
}

inline u32 OptListItemCount(u32 list) {
  u32 count = 0;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  return count;
}

// The first item carrying `data`; -1 when none.
inline s32 OptListIndexOfData(u32 list, u32 data) {
  const u32 count = OptListItemCount(list);
  for (u32 i = 0; i < count; ++i) {
    if (OptListItemData(list, s32(i)) == data)
      return s32(i);
  }
  return -1;
}

inline void OptListSelect(u32 list, s32 index) {
  FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(u32(index)), nullptr);
}

// Adds an item of coded text `coded` carrying `data`.
inline void OptListAddItem(u32 list, const char16_t* coded, u32 data) {
  CtlDropListEntry entry = {coded, data};
  FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, &entry, nullptr);
}

// FRAME_MSG_LAYOUT (arrange places the children in the new size) or
// FRAME_MSG_MEASURE (arrange writes the size the page needs) of a page whose
// arrange(frame, width, height, apply, out) does both; answers 0.
template <class Arrange>
u32 OptPageMeasureOrLayout(Arrange arrange, const FrameMsgHeader* hdr, void* msg) {
  if (hdr->msgId == FRAME_MSG_LAYOUT) {
    if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
      arrange(hdr->frameId, l->width, l->height, true, nullptr);
  } else if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
    arrange(hdr->frameId, m->availWidth, m->availHeight, false, m->outDims);
  }
  return 0;
}
