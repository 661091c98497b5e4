// Tooltips of the game's windows. The text tooltip: a window gives a frame a fixed markup text as its
// tooltip with FrameSetTooltip(frame, styles, &UiTipTextProc, coded text,
// its byte size); the frame system keeps a copy of the text and builds the
// tooltip from it when the pointer rests on the frame. The tooltip is the
// game UI's tip box (UiCtlTipProc) holding one markup text.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"
#include "game/ui/controls/uictlinstance.h"

// Tooltip frame styles that narrow the text: 200 units wide at most with
// the first, 600 with the second, else 400.
constexpr u32 UI_TIP_STYLE_NARROW = 0x1000;
constexpr u32 UI_TIP_STYLE_WIDE = 0x2000;
constexpr float UI_TIP_WIDTH_NARROW = 200;
constexpr float UI_TIP_WIDTH_WIDE = 600;
constexpr float UI_TIP_WIDTH = 400;

u32 UiTipTextProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The content source of a source tooltip: made by the factory its window
// names, owned by the tooltip, destroyed once with it.
class IUiTipSource : public UiObjectBase {
 public:
  // The coded markup text to show now.
  virtual const char16_t* GetText() = 0;
  // A message that reached the tooltip; non-zero when the text must be
  // fetched again.
  virtual u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) = 0;
  // Adds the UI message ids the tooltip must receive.
  virtual void ListMessages(TArray<u32>* messageIds) = 0;
};

// The create parameter of a source tooltip, given to FrameSetTooltip with
// its size so that the frame system keeps a copy.
struct UiTipSourceParams;
using UiTipSourceFactory = IUiTipSource* (*)(const UiTipSourceParams* params);
struct UiTipSourceParams {
  UiTipSourceFactory factory;
  unsigned_ptr datum;  // the factory's own
};

// The source tooltip: its text comes from the content source and is
// fetched again whenever a message makes the source ask for it.
u32 UiTipSourceProc(const FrameMsgHeader* hdr, void* msg, void* param);
