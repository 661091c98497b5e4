// The options window.
#include "game/ui/dialog/dlgoptions.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/path.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgoptgeneral.h"
#include "game/ui/dialog/dlgoptgr.h"
#include "game/ui/dialog/dlgoptsound.h"
#include "game/uimsg/uimsg.h"

// The key bindings and customisation pages come with their own modules;
// until a page's procedure is part of the build its tab stays disabled.
#include "game/ui/dialog/dlgcustomize.h"
#include "game/ui/dialog/dlgkey.h"

namespace dlgoptions_impl {

constexpr u32 TEXT_TITLE = 1345;
constexpr u32 TEXT_BUILD = 1346;
constexpr u32 DIALOG_FLAGS = UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_SIZE_H | UI_DLG_FLAG_SIZE_V |
                             UI_DLG_FLAG_TITLE;  // 89
constexpr u32 KEY_ACTION_OPTIONS = 141;
constexpr u32 PAGE_STYLE_HOSTED = 0x20000;
constexpr u32 TITLE_LAYOUT = 16;
constexpr u32 WINDOW_FLAGS_PLACED = PREF_WINDOW_FLAG_LEFT | PREF_WINDOW_FLAG_BOTTOM;  // 12

struct PageRow {
  u32 title;
  bool hosted;
  FrameProc content;
  bool inGameOnly;
};

const PageRow PAGES[UI_OPTIONS_PAGES] = {
    {38697, true, &UiOptGeneralProc, false},
    {38700, true, &UiOptGraphicsProc, false},
    {38701, true, &UiOptSoundProc, false},
    {38699, false, &DlgKeyProc, true},
    {38698, false, &DlgCustomizeProc, true},
};

u32 s_rememberedPage = 0;

// A tab whose page has no content.
u32 EmptyPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

u32 WindowPref(u32 frame) {
  return FrameTestStyles(frame, UI_OPTIONS_STYLE_PREGAME) ? UI_OPTIONS_PREF_PREGAME
                                                          : UI_OPTIONS_PREF_IN_GAME;
}

void BroadcastCustomize(bool shown) {
  u32 value = shown ? 1 : 0;
  FrameBroadcastMessage(UI_MSG_CUSTOMIZE_SHOWN, &value, nullptr);
}

// The stored place, when the record holds one.
void PlaceFromPref(u32 frame) {
  PrefWindow record = {};
  PrefGetWindow(WindowPref(frame), &record);
  if ((record.flags & ~PREF_WINDOW_FLAG_VISIBLE) != WINDOW_FLAGS_PLACED)
    return;
  const float pos[2] = {record.left, record.bottom};
  const float size[2] = {record.right - record.left, record.top - record.bottom};
  if (size[0] <= 0 || size[1] <= 0)
    return;
  FrameSetRect(frame, pos, size);
}

void StorePlace(u32 frame) {
  float pos[2] = {}, size[2] = {}, parentDims[2] = {};
  FrameGetGeometry(frame, pos, size, parentDims, nullptr);
  const u32 pref = WindowPref(frame);
  PrefWindow record = {WINDOW_FLAGS_PLACED | (PrefIsWindowVisible(pref) ? 1u : 0u), pos[0],
                       pos[1], pos[0] + size[0], pos[1] + size[1]};
  PrefSetWindow(pref, record);
}

void AddPages(u32 frame, u32 pages) {
  const bool pregame = FrameTestStyles(frame, UI_OPTIONS_STYLE_PREGAME) != 0;
  for (u32 page = 0; page < UI_OPTIONS_PAGES; ++page) {
    const PageRow& row = PAGES[page];
    const FrameProc content = pregame && row.inGameOnly ? nullptr : row.content;
    const char16_t* title = TextEncode(row.title);
    if (content && row.hosted) {
      CtlViewChild list = {0, &CtlFrameListProc, nullptr};
      const u32 view = CtlPageAddPage(pages, title, PAGE_STYLE_HOSTED, s32(page), &UiCtlViewProc,
                                      &list);
      if (u32 items = CtlViewGetPage(view))
        CtlFrameListAddItem(items, 0, 0, content, nullptr);
    } else if (content) {
      CtlPageAddPage(pages, title, 0, s32(page), content, nullptr);
    } else {
      CtlPageAddPage(pages, title, 0, s32(page), &EmptyPageProc, nullptr);
      FrameSendMessage(pages, CTL_PAGE_MSG_DISABLE_TAB, reinterpret_cast<void*>(unsigned_ptr(page)),
                       nullptr);
    }
  }
}

bool TabEnabled(u32 pages, u32 page) {
  u32 enabled = 0;
  FrameSendMessage(pages, CTL_PAGE_MSG_TAB_ENABLED, reinterpret_cast<void*>(unsigned_ptr(page)),
                   &enabled);
  return enabled != 0;
}

void ShowPage(u32 pages, u32 page) {
  FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, reinterpret_cast<void*>(unsigned_ptr(page)),
                   nullptr);
}

void Create(u32 frame) {
  const u32 title = FrameCreate(frame, 0, UI_OPTIONS_CHILD_TITLE, &CtlTextProc, nullptr, u"Title");
  CtlTextSetCodedText(title, TextEncodeParams(TEXT_BUILD, TEXT_PARAM_NUM1, AppGetBuildNumber(),
                                              TEXT_PARAM_STR1, AppGetShortName()));
  FrameSendMessage(title, CTLTEXT_MSG_SET_TEXT_FLAGS, reinterpret_cast<void*>(unsigned_ptr(TITLE_LAYOUT)),
                   nullptr);
  const u32 pages = FrameCreate(frame, CTL_PAGE_STYLE_WRAP_TABS, UI_OPTIONS_CHILD_PAGES,
                                &UiCtlPageProc, nullptr, u"Pages");
  if (!pages)
    return;
  AddPages(frame, pages);
  if (FrameTestStyles(frame, UI_OPTIONS_STYLE_CUSTOMIZE)) {
    ShowPage(pages, UI_OPTIONS_PAGE_CUSTOMIZE);
    BroadcastCustomize(true);
  } else if (TabEnabled(pages, s_rememberedPage)) {
    ShowPage(pages, s_rememberedPage);
    BroadcastCustomize(s_rememberedPage == UI_OPTIONS_PAGE_CUSTOMIZE);
  }
  PlaceFromPref(frame);
}

void Layout(u32 frame, const FrameLayoutMsg* layout) {
  if (!layout || layout->width <= 0 || layout->height <= 0)
    return;
  const u32 title = FrameGetChild(frame, UI_OPTIONS_CHILD_TITLE);
  const u32 pages = FrameGetChild(frame, UI_OPTIONS_CHILD_PAGES);
  float titleDims[2] = {0, 0};
  if (title) {
    const float avail[2] = {layout->width, 0};
    FrameMeasure(titleDims, title, avail);
    const float pos[2] = {0, layout->height - titleDims[1]};
    const float size[2] = {layout->width, titleDims[1]};
    FrameSetRect(title, pos, size);
  }
  if (pages) {
    const float pos[2] = {0, 0};
    const float size[2] = {layout->width, std::max(layout->height - titleDims[1], 0.0f)};
    FrameSetRect(pages, pos, size);
  }
}

}  // namespace dlgoptions_impl

u32 UiOptionsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgoptions_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      Create(hdr->frameId);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != UI_OPTIONS_CHILD_PAGES || n->notifyId != CTL_PAGE_NOTIFY_CHOSEN)
        break;
      const u32 frame = hdr->frameId;
      const u32 page = n->value;
      if (!FrameTestStyles(frame, UI_OPTIONS_STYLE_CUSTOMIZE)) {
        s32 current = -1;
        FrameSendMessage(FrameGetChild(frame, UI_OPTIONS_CHILD_PAGES), CTL_PAGE_MSG_GET_CURRENT,
                         nullptr, &current);
        if (current >= 0 && u32(current) < UI_OPTIONS_PAGES)
          s_rememberedPage = u32(current);
      }
      BroadcastCustomize(page == UI_OPTIONS_PAGE_CUSTOMIZE);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      Layout(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_NC_MOVE_END:
    case FRAME_MSG_NC_SIZE_END: {
      const u32 frame = hdr->frameId;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (FrameIsValid(frame))
        StorePlace(frame);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiOptionsCreate(u32 parent, u32 childId, u32 styles) {
  using namespace dlgoptions_impl;
  const u32 frame = FrameCreate(parent, styles, childId, &UiOptionsProc, nullptr, u"Options");
  if (!frame)
    return 0;
  FrameAddClass(frame, &UiCtlDlgProc, DIALOG_FLAGS);
  FrameSetTitle(frame, TextEncode(TEXT_TITLE));
  u32 position = 0, osKey = 0;
  if (FrameFindKeyRemap(KEY_ACTION_OPTIONS, &position, &osKey))
    FrameSetHotkey(frame, ConstKeyGetText(osKey));
  FrameSetForm(parent, u"UiOptions");
  // The form places the window; a stored place wins over it.
  PlaceFromPref(frame);
  return frame;
}

u32 UiOptionsGetRememberedPage() {
  using namespace dlgoptions_impl;
  return s_rememberedPage;
}

void UiOptionsSetRememberedPage(u32 page) {
  using namespace dlgoptions_impl;
  ASSERTMSG(page < UI_OPTIONS_PAGES, "page < UI_OPTIONS_PAGES");
  s_rememberedPage = std::min(page, UI_OPTIONS_PAGES - 1);
}

u32 UiOptionsGetPageContent(u32 window, u32 page) {
  using namespace dlgoptions_impl;
  u32 pageFrame = 0;
  FrameSendMessage(FrameGetChild(window, UI_OPTIONS_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   reinterpret_cast<void*>(unsigned_ptr(page)), &pageFrame);
  if (!pageFrame)
    return 0;
  if (page >= UI_OPTIONS_PAGES || !PAGES[page].hosted)
    return FrameHasClass(pageFrame, &EmptyPageProc) ? 0 : pageFrame;
  if (!FrameHasClass(pageFrame, &UiCtlViewProc))
    return 0;
  const u32 items = CtlViewGetPage(pageFrame);
  return items ? CtlFrameListGetItemFrameId(items, 0) : 0;
}
