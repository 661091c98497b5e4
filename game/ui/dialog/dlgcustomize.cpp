// The HUD customisation page.
#include "game/ui/dialog/dlgcustomize.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlplace.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmview.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace dlgcustomize_impl {

constexpr u32 TEXT_RESET = 41930;
constexpr u32 TEXT_REVERT = 41982;
constexpr u32 TEXT_NOTE_1 = 758;
constexpr u32 TEXT_NOTE_2 = 760;
constexpr u32 TEXT_HEADER = 38704;
constexpr u32 TEXT_LITERAL_LINE = 8;
constexpr u32 PARAM_LITERAL = 7;
constexpr u32 HEADER_TEXT_STYLE = 8;
constexpr u32 CHECK_BOX_STYLES = 0x8300;
constexpr float LINE = 16;
constexpr float RIGHT = 210;
constexpr float BUTTON_MIN = 140;
constexpr float BUTTON_HEIGHT = 24;


struct Saved {
  u32 windowChildId;
  u32 windowPref;
  PrefWindow record;
};

struct Page {
  u32 firstHandle = 0;
  std::vector<Saved> saved;
  u32 frame = 0;
};

Page* Get(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Page*>(*hdr->param) : nullptr;
}

void Enable(u32 page, u32 id, bool enable) {
  FrameEnable(FrameGetChild(page, id), enable);
}

bool AnyMoved(const Page* page) {
  for (const Saved& s : page->saved)
    if (!PrefIsWindowDefault(s.windowPref))
      return true;
  return false;
}

bool AnyChanged(const Page* page) {
  for (const Saved& s : page->saved) {
    PrefWindow now = {};
    PrefGetWindow(s.windowPref, &now);
    if (!PrefWindowEqual(now, s.record))
      return true;
  }
  return false;
}

void OnCreate(const FrameMsgHeader* hdr) {
  const u32 frame = hdr->frameId;
  GmViewCustomizeTable table = {};
  FrameBroadcastMessage(UI_MSG_CUSTOMIZE_QUERY, nullptr, &table);
  auto* page = new Page();
  page->frame = frame;
  page->firstHandle = table.firstFreeChild;
  *hdr->param = reinterpret_cast<unsigned_ptr>(page);
  FrameCreate(frame, 0x20100, DLG_CUSTOMIZE_CHILD_RESET, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(TEXT_RESET)), nullptr);
  FrameCreate(frame, 0x20100, DLG_CUSTOMIZE_CHILD_REVERT, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(TEXT_REVERT)), nullptr);
  Enable(frame, DLG_CUSTOMIZE_CHILD_REVERT, false);
  for (auto [id, text] : {std::pair{DLG_CUSTOMIZE_CHILD_NOTE_1, TEXT_NOTE_1},
                          std::pair{DLG_CUSTOMIZE_CHILD_NOTE_2, TEXT_NOTE_2},
                          std::pair{DLG_CUSTOMIZE_CHILD_HEADER, TEXT_HEADER}}) {
    const u32 child = FrameCreate(frame, 0x100, id, &CtlTextProc, nullptr, nullptr);
    FrameSendMessage(child, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(text)),
                     nullptr);
    if (id == DLG_CUSTOMIZE_CHILD_HEADER)
      FrameSetTextStyle(child, HEADER_TEXT_STYLE);
  }
  CtlViewChild content = {0, &DlgCustomizeListProc, &table};
  FrameCreate(frame, 0x20000 | CTL_VIEW_STYLE_SCROLL_ON_RIGHT, DLG_CUSTOMIZE_CHILD_WINDOWS,
              &UiCtlViewProc, &content, nullptr);
  for (u32 i = 0; i < table.codeCount; ++i) {
    Saved saved = {table.controlCodes[i], table.windowPrefs[i], {}};
    PrefGetWindow(saved.windowPref, &saved.record);
    page->saved.push_back(saved);
    UiCtlPlaceParams params = {saved.windowChildId, saved.windowPref};
    FrameCreate(table.frame, FRAME_STYLE_HIDDEN, table.firstFreeChild + i, &UiCtlPlaceProc, &params,
                nullptr);
  }
  if (!AnyMoved(page))
    Enable(frame, DLG_CUSTOMIZE_CHILD_RESET, false);
  FrameRegisterMessage(frame, UI_MSG_PREF_WINDOW_CHANGED);
}

void Reset(Page* page) {
  for (size_t i = page->saved.size(); i-- > 0;)
    PrefResetWindow(page->saved[i].windowPref);
  Enable(page->frame, DLG_CUSTOMIZE_CHILD_RESET, false);
}

void Revert(Page* page) {
  for (const Saved& s : page->saved)
    PrefSetWindow(s.windowPref, s.record);
  Enable(page->frame, DLG_CUSTOMIZE_CHILD_REVERT, false);
}

void SetRect(u32 page, u32 id, float x0, float y0, float x1, float y1) {
  const float pos[2] = {x0, y0};
  const float size[2] = {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  if (const u32 child = FrameGetChild(page, id))
    FrameSetRect(child, pos, size);
}

// The header on top; a right column with the notes and the two buttons;
// the window list fills the rest on the left.
void OnLayout(u32 page, float width, float height) {
  if (!width || !height)
    return;
  float y = height;
  SetRect(page, DLG_CUSTOMIZE_CHILD_HEADER, 0, y - LINE, width, y);
  y -= LINE * 1.5f;
  const float right = std::min(RIGHT, width);
  const float split = width - right;
  float r = y - LINE / 2;
  SetRect(page, DLG_CUSTOMIZE_CHILD_NOTE_1, split, r - 3 * LINE, width, r);
  r -= 4 * LINE;
  SetRect(page, DLG_CUSTOMIZE_CHILD_NOTE_2, split, r - 3 * LINE, width, r);
  r -= 4 * LINE;
  const float button = std::max(BUTTON_MIN / 2, (right - 4) / 2);
  SetRect(page, DLG_CUSTOMIZE_CHILD_RESET, split, r - BUTTON_HEIGHT, split + button, r);
  SetRect(page, DLG_CUSTOMIZE_CHILD_REVERT, width - button, r - BUTTON_HEIGHT, width, r);
  SetRect(page, DLG_CUSTOMIZE_CHILD_WINDOWS, 0, 0, std::max(0.0f, split - 8), y);
}

// ---- the window list ----

void ListCreate(u32 list, const GmViewCustomizeTable* table) {
  ASSERTMSG(table, "data.createParam");
  if (!table)
    return;
  for (u32 i = 0; i < table->codeCount; ++i) {
    const u32 window = FrameGetChild(table->frame, table->controlCodes[i]);
    if (!window || (table->alwaysShown[i] & DLG_CUSTOMIZE_FLAG_NO_CHECK_BOX))
      continue;
    const u32 pref = table->windowPrefs[i];
    ASSERTMSG(!FrameGetChild(list, pref), "!FrameGetChild(frameId, childCode)");
    if (FrameGetChild(list, pref))
      continue;
    const char16_t* title = FrameGetTitle(window);
    const std::u16string text =
        TextEncodeParams(TEXT_LITERAL_LINE, PARAM_LITERAL, title ? title : u"");
    const u32 box = FrameCreate(list, CHECK_BOX_STYLES, pref, &UiCtlBtnProc,
                                const_cast<char16_t*>(text.c_str()), nullptr);
    FrameSendMessage(box, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(PrefIsWindowVisible(pref) ? 1 : 0),
                     nullptr);
  }
  FrameRegisterMessage(list, UI_MSG_PREF_WINDOW_CHANGED);
}

// Stacked from the top in child order, each as tall as it measures at the
// list's width.
constexpr u32 STACK_FLAGS = FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y;

void ListArrange(u32 list, float width, float height, float* outDims, bool apply) {
  float margins[4] = {0, 0, width, height};
  float occupied[2] = {0, 0};
  float widest = 0, total = 0;
  for (u32 box = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); box;
       box = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, box)) {
    FrameMarginsParams p = {};
    if (apply) {
      FrameMarginsPlaceChild(box, STACK_FLAGS, margins, &p);
    } else {
      FrameMarginsMeasureChild(box, STACK_FLAGS, margins, occupied, &p);
      widest = std::max(widest, p.outWidth);
      total += p.outHeight;
    }
  }
  if (outDims) {
    outDims[0] = widest;
    outDims[1] = total;
  }
}

}  // namespace dlgcustomize_impl

u32 DlgCustomizeListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgcustomize_impl;
  const u32 list = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      ListCreate(list, msg ? *static_cast<const GmViewCustomizeTable* const*>(msg) : nullptr);
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId == CTLBTN_NOTIFY_CHECKED)
        PrefSetWindowVisible(n->childId, true);
      else if (n && n->notifyId == CTLBTN_NOTIFY_UNCHECKED)
        PrefSetWindowVisible(n->childId, false);
      break;
    }
    case UI_MSG_PREF_WINDOW_CHANGED: {
      const auto* changed = static_cast<const UiMsgPrefWindow*>(msg);
      if (changed && changed->record)
        if (const u32 box = FrameGetChild(list, changed->pref))
          FrameSendMessage(box, CTLBTN_MSG_SET_CHECKED,
                           FrameMsgValue(changed->record->flags & PREF_WINDOW_FLAG_VISIBLE), nullptr);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        ListArrange(list, layout->width, layout->height, nullptr, true);
      return 0;
    case FRAME_MSG_MEASURE:
      if (const auto* measure = static_cast<const FrameMeasureMsg*>(msg))
        ListArrange(list, measure->availWidth, measure->availHeight, measure->outDims, false);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 DlgCustomizeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgcustomize_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      FrameBroadcastMessage(UI_MSG_CUSTOMIZE_END, nullptr, nullptr);
      delete Get(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Page* page = Get(hdr);
  if (!page)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId == CTLBTN_NOTIFY_CLICK && n->childId == DLG_CUSTOMIZE_CHILD_RESET) {
        Reset(page);
        return 0;
      }
      if (n && n->notifyId == CTLBTN_NOTIFY_CLICK && n->childId == DLG_CUSTOMIZE_CHILD_REVERT) {
        Revert(page);
        return 0;
      }
      break;
    }
    case UI_MSG_PREF_WINDOW_CHANGED: {
      const auto* changed = static_cast<const UiMsgPrefWindow*>(msg);
      if (!changed)
        return 0;
      for (const Saved& s : page->saved) {
        if (s.windowPref == changed->pref) {
          Enable(page->frame, DLG_CUSTOMIZE_CHILD_RESET, AnyMoved(page));
          Enable(page->frame, DLG_CUSTOMIZE_CHILD_REVERT, AnyChanged(page));
          break;
        }
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        OnLayout(page->frame, layout->width, layout->height);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
