// Tab pages: pages (child frames with codes c >= 0) and one tab button per
// page (a button control with child id ~c). Exactly one page shows; a click
// on a tab shows its page, hides the last one and moves the checked tab.
// The tabs run in a row along the top, shrinking to fit or wrapping into
// rows. The control asks itself for its metrics (message 78), so a skin
// stacked above it changes them and the classes pushed on pages and tabs.
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_PAGE_STYLE_HIDE_SINGLE_TAB = 0x2000;
constexpr u32 CTL_PAGE_STYLE_FIT_PAGE_HEIGHT = 0x8000;
constexpr u32 CTL_PAGE_STYLE_FIT_PAGE_WIDTH = 0x10000;
constexpr u32 CTL_PAGE_STYLE_WRAP_TABS = 0x20000;

constexpr u32 CTL_PAGE_MSG_ADD = 70;           // msg: const CtlPageAdd*; param: u32* page
constexpr u32 CTL_PAGE_MSG_DISABLE_TAB = 71;   // msg: page code
constexpr u32 CTL_PAGE_MSG_ENABLE_TAB = 72;    // msg: page code
constexpr u32 CTL_PAGE_MSG_GET_CURRENT = 73;   // param: s32*
constexpr u32 CTL_PAGE_MSG_GET_PAGE = 74;      // msg: page code; param: u32*
constexpr u32 CTL_PAGE_MSG_PAGE_OF_TAB = 75;   // msg: button code; param: s32*
constexpr u32 CTL_PAGE_MSG_TAB_ENABLED = 76;   // msg: page code; param: u32*
constexpr u32 CTL_PAGE_MSG_SHOW_PAGE = 77;     // msg: page code
constexpr u32 CTL_PAGE_MSG_METRICS = 78;       // msg: single-tab flag; param: CtlPageMetrics*

constexpr u32 CTL_PAGE_NOTIFY_CHOSEN = 6;      // value: the page code
constexpr u32 CTL_PAGE_NOTIFY_PAGE = 7;        // param: const CtlPageNotify*

struct CtlPageAdd {
  const char16_t* buttonLabel;  // the tab button's create parameter (a coded text)
  u32 pageStyles;
  s32 pageCode;
  FrameProc pageProc;
  void* pageParam;
};

struct CtlPageMetrics {
  FrameProc pageClass;
  FrameProc tabClass;
  float leftMargin;
  float tabSpacing;
  float pageGap;
  float tabHeight;
  float minTabWidth;
};

struct CtlPageNotify {
  s32 pageCode;
  u32 notifyId;
  u32 value;
};

inline bool IsBtnCode(s32 code) {
  return code < 0;
}

u32 CtlPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlPageAddPage(u32 frameId, const char16_t* buttonLabel, u32 styles, s32 code, FrameProc proc,
                   void* createParam);
