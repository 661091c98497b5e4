// The scroll view: one content frame (the page) larger than the view, shown
// through a clip frame, with an optional header above it and scroll bars
// that exist while the page does not fit. Control messages it does not know
// go on to the page, so its own messages count down from 0x7FFFFFFF.
// Steps, pages and wheel turns become smooth scrolls of the bars, whose
// position notifications move the page.
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_VIEW_STYLE_ALIGN_BOTTOM = 0x2000;
constexpr u32 CTL_VIEW_STYLE_ALIGN_RIGHT = 0x4000;
constexpr u32 CTL_VIEW_STYLE_SCROLL_ON_BOTTOM = 0x8000;
constexpr u32 CTL_VIEW_STYLE_SCROLL_ON_LEFT = 0x10000;
constexpr u32 CTL_VIEW_STYLE_SCROLL_ON_RIGHT = 0x20000;
constexpr u32 CTL_VIEW_STYLE_SCROLL_ON_TOP = 0x40000;
constexpr u32 CTL_VIEW_STYLE_SCROLL_ALWAYS = 0x80000;

constexpr u32 CTL_VIEW_CHILD_CLIP = 0;
constexpr u32 CTL_VIEW_CHILD_HEADER = 1;
constexpr u32 CTL_VIEW_CHILD_SCROLL_H = 2;
constexpr u32 CTL_VIEW_CHILD_SCROLL_V = 3;

constexpr u32 CTL_VIEW_MSG_GET_HEADER = 0x7FFFFFFF;   // param: u32*
constexpr u32 CTL_VIEW_MSG_GET_SCROLL_H = 0x7FFFFFFE; // param: CtlViewScrollData*
constexpr u32 CTL_VIEW_MSG_BAR_CLASS = 0x7FFFFFFD;    // param: FrameProc*
constexpr u32 CTL_VIEW_MSG_GET_PAGE = 0x7FFFFFFC;     // param: u32*
constexpr u32 CTL_VIEW_MSG_GET_SCROLL_V = 0x7FFFFFFB; // param: CtlViewScrollData*
constexpr u32 CTL_VIEW_MSG_SHOW_BARS = 0x7FFFFFFA;    // msg: flag
constexpr u32 CTL_VIEW_MSG_SHOW_RECT = 0x7FFFFFF9;    // msg: const float[4]
constexpr u32 CTL_VIEW_MSG_CREATE_HEADER = 0x7FFFFFF8;  // msg: const CtlViewChild*
constexpr u32 CTL_VIEW_MSG_SET_POS_H = 0x7FFFFFF7;    // msg: position
constexpr u32 CTL_VIEW_MSG_SET_STEP = 0x7FFFFFF6;     // msg: step
constexpr u32 CTL_VIEW_MSG_CREATE_PAGE = 0x7FFFFFF5;  // msg: const CtlViewChild*
constexpr u32 CTL_VIEW_MSG_SET_POS_V = 0x7FFFFFF4;    // msg: position
constexpr u32 CTL_VIEW_MSG_SHOW_HEADER = 0x7FFFFFF3;  // msg: show

constexpr u32 CTL_VIEW_NOTIFY_PAGE_SIZE = 0x7FFFFFFF;  // param: const CtlViewPageChange*

struct CtlViewChild {
  u32 styles;
  FrameProc proc;
  void* param;
};

struct CtlViewScrollData {
  u32 size;
  s32 rangeMin;
  s32 rangeMax;
  s32 position;
};

struct CtlViewPageChange {
  float oldDims[2];
  CtlViewScrollData oldH;
  CtlViewScrollData oldV;
  float newDims[2];
  CtlViewScrollData newH;
  CtlViewScrollData newV;
};

u32 CtlViewProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlViewClipProc(const FrameMsgHeader* hdr, void* msg, void* param);

u32 CtlViewGetHeader(u32 frameId);
void CtlViewGetScrollH(u32 frameId, CtlViewScrollData* out);
u32 CtlViewGetPage(u32 frameId);
void CtlViewGetScrollV(u32 frameId, CtlViewScrollData* out);
void CtlViewSetParam(u32 frameId, bool showBars);
void CtlViewScrollRectIntoView(u32 frameId, const float rect[4]);
void CtlViewCreateHeader(u32 frameId, u32 styles, FrameProc proc, void* param);
void CtlViewSetScrollPosH(u32 frameId, s32 position);
void CtlViewSetValue(u32 frameId, float step);
void CtlViewCreatePage(u32 frameId, u32 styles, FrameProc proc, void* param);
void CtlViewSetScrollPosV(u32 frameId, s32 position);
void CtlViewShowHeader(u32 frameId, bool show);
