// Tab pages.
#include "engine/controls/ctlpage.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"

// Named after the file: the library's files compile in batches.
namespace ctlpage_impl {

constexpr u32 NO_CLASS = 0xFFFFFFFF;

struct CPages {
  u32 frameId = 0;
  s32 current = -1;
};

CPages* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CPages*>(*hdr->param) : nullptr;
}

u32 ButtonOf(u32 control, s32 pageCode) {
  return FrameGetChild(control, ~u32(pageCode));
}
u32 PageOf(u32 control, s32 pageCode) {
  return FrameGetChild(control, u32(pageCode));
}

std::vector<u32> Children(u32 control, bool buttons) {
  std::vector<u32> out;
  for (u32 c = FrameGetRelative(control, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(control, FRAME_RELATION_NEXT_SIBLING, c)) {
    if (IsBtnCode(s32(FrameGetChildId(c))) == buttons)
      out.push_back(c);
  }
  return out;
}

bool TabsHidden(u32 control, u32 styles) {
  return (styles & CTL_PAGE_STYLE_HIDE_SINGLE_TAB) && Children(control, true).size() < 2;
}

CtlPageMetrics Metrics(u32 control, bool singleTab) {
  CtlPageMetrics m = {nullptr, nullptr, 0, 1, 0, 20, 0};
  FrameSendMessage(control, CTL_PAGE_MSG_METRICS, FrameMsgValue(singleTab ? 1 : 0), &m);
  return m;
}

// Pushes (or replaces) the skin class on a page or tab.
void SetSkinClass(u32 frameId, FrameProc proc) {
  const u32 stored = u32(FrameGetData(frameId));
  if (stored != NO_CLASS && stored != 0) {
    if (proc)
      FrameSetClass(frameId, stored, proc, 0);
    return;
  }
  FrameSetData(frameId, proc ? FrameAddClass(frameId, proc, 0) : NO_CLASS);
}

void ShowPage(CPages* p, u32 styles, s32 code, bool notify) {
  if (code == p->current)
    return;
  const u32 control = p->frameId;
  if (p->current >= 0) {
    if (u32 old = PageOf(control, p->current))
      FrameShow(old, false);
    if (u32 oldButton = ButtonOf(control, p->current)) {
      CtlSendMsg71(oldButton, 0);
      FrameSetLayer(oldButton, -1);
    }
  }
  const u32 page = PageOf(control, code);
  if (page)
    FrameShow(page, true);
  if (u32 button = ButtonOf(control, code)) {
    CtlSendMsg71(button, 1);
    FrameSetLayer(button, 1);
  }
  FrameClearContent(control);
  FrameInvalidateLayout(control);
  if (styles & (CTL_PAGE_STYLE_FIT_PAGE_HEIGHT | CTL_PAGE_STYLE_FIT_PAGE_WIDTH))
    FrameUpdateLayout(control);
  p->current = code;
  if (page)
    FrameActivate(page);
  if (notify && FrameIsValid(control))
    FrameNotify(control, CTL_PAGE_NOTIFY_CHOSEN, u32(code), 0);
}

u32 Add(CPages* p, u32 styles, const CtlPageAdd* a) {
  const u32 control = p->frameId;
  ASSERTMSG(!IsBtnCode(a->pageCode), "!IsBtnCode(item.code)");
  if (IsBtnCode(a->pageCode))
    return 0;
  const bool wasEmpty = !FrameGetRelative(control, FRAME_RELATION_FIRST_CHILD, 0);
  const u32 page = FrameCreate(control, a->pageStyles | 0x200, u32(a->pageCode), a->pageProc,
                               a->pageParam, nullptr);
  FrameShow(page, false);
  const u32 button = FrameCreate(control, 0x10100, ~u32(a->pageCode), &CtlBtnProc,
                                 const_cast<char16_t*>(a->buttonLabel), nullptr);
  FrameSetLayer(button, -1);
  const CtlPageMetrics m = Metrics(control, TabsHidden(control, styles));
  SetSkinClass(button, m.tabClass);
  SetSkinClass(page, m.pageClass);
  if (wasEmpty) {
    ShowPage(p, styles, a->pageCode, false);
    if (styles & CTL_PAGE_STYLE_HIDE_SINGLE_TAB)
      FrameShow(button, false);
  } else if (styles & CTL_PAGE_STYLE_HIDE_SINGLE_TAB) {
    for (u32 other : Children(control, true)) {
      if (other == button)
        continue;
      SetSkinClass(other, m.tabClass);
      FrameShow(other, true);
    }
    for (u32 other : Children(control, false)) {
      if (other != page)
        SetSkinClass(other, m.pageClass);
    }
  }
  FrameClearContent(control);
  FrameInvalidateLayout(control);
  return page;
}

void Layout(CPages* p, u32 styles, const FrameLayoutMsg* msg) {
  const u32 control = p->frameId;
  const bool hidden = TabsHidden(control, styles);
  const CtlPageMetrics m = Metrics(control, hidden);
  float pageHeight = msg->height;
  if (!hidden) {
    std::vector<u32> tabs;
    for (u32 b : Children(control, true)) {
      if (FrameIsShown(b))
        tabs.push_back(b);
    }
    std::vector<float> widths;
    for (u32 b : tabs) {
      float size[2];
      const float zero[2] = {0, 0};
      FrameMeasure(size, b, zero);
      widths.push_back(size[0]);
    }
    float cap = std::numeric_limits<float>::infinity();
    if (!(styles & CTL_PAGE_STYLE_WRAP_TABS) && !tabs.empty()) {
      const float available = std::max(msg->width - m.leftMargin, 0.0f);
      const float share = available / float(tabs.size());
      while (true) {
        float sum = 0, widestBelow = 0;
        for (float w : widths) {
          const float cut = std::min(w, cap);
          sum += cut + m.tabSpacing;
          if (cut < cap)
            widestBelow = std::max(widestBelow, cut);
        }
        if (sum <= available)
          break;
        if (widestBelow < share) {
          cap = share;
          break;
        }
        cap = widestBelow;
      }
    }
    float x = m.leftMargin, y = msg->height - m.tabHeight;
    for (size_t i = 0; i < tabs.size(); ++i) {
      const float width = std::max(std::min(widths[i], cap), m.minTabWidth);
      if ((styles & CTL_PAGE_STYLE_WRAP_TABS) && x + width + m.tabSpacing > msg->width) {
        x = m.leftMargin;
        y -= m.tabHeight;
      }
      const float pos[2] = {x, y};
      const float size[2] = {width, m.tabHeight};
      FrameSetRect(tabs[i], pos, size);
      x += width + m.tabSpacing;
    }
    pageHeight = std::max(y - m.pageGap, 0.0f);
  }
  for (u32 page : Children(control, false)) {
    const float pos[2] = {0, 0};
    const float size[2] = {msg->width, pageHeight};
    FrameSetRect(page, pos, size);
    if (styles & CTL_PAGE_STYLE_WRAP_TABS)
      FrameUpdateLayout(control);
  }
}

void Measure(CPages* p, u32 styles, const FrameMeasureMsg* msg) {
  const u32 control = p->frameId;
  const float avail[2] = {msg->availWidth, msg->availHeight};
  float width = 0, height = 0;
  for (u32 page : Children(control, false)) {
    float size[2];
    FrameMeasure(size, page, avail);
    width = std::max(width, size[0]);
    height = std::max(height, size[1]);
    if (s32(FrameGetChildId(page)) == p->current) {
      if (styles & CTL_PAGE_STYLE_FIT_PAGE_HEIGHT)
        height = size[1];
      if (styles & CTL_PAGE_STYLE_FIT_PAGE_WIDTH)
        width = size[0];
    }
  }
  const bool hidden = TabsHidden(control, styles);
  const CtlPageMetrics m = Metrics(control, hidden);
  if (styles & CTL_PAGE_STYLE_WRAP_TABS) {
    float low = std::numeric_limits<float>::infinity(), high = -low, tallest = 0;
    for (u32 b : Children(control, true)) {
      if (!FrameIsShown(b))
        continue;
      float pos[2], size[2];
      FrameGetGeometry(b, pos, size, nullptr, nullptr);
      low = std::min(low, pos[1]);
      high = std::max(high, pos[1]);
      tallest = std::max(tallest, size[1]);
    }
    if (tallest > 0 && high >= low)
      height += float(u32((high - low) / tallest)) * m.tabHeight;
  }
  if (!hidden)
    height += m.tabHeight;
  msg->outDims[0] = width;
  msg->outDims[1] = height;
}

void Handle(const FrameMsgHeader* hdr, CPages* p, void* msg, void* param) {
  const u32 control = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (FrameGetParent(n->frameId) != control)
        break;
      const s32 code = s32(n->childId);
      if (IsBtnCode(code)) {
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          ShowPage(p, hdr->styles, ~code, true);
      } else {
        CtlPageNotify record = {code, n->notifyId, n->value};
        FrameNotify(control, CTL_PAGE_NOTIFY_PAGE, 0, reinterpret_cast<unsigned_ptr>(&record));
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      Layout(p, hdr->styles, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE:
      Measure(p, hdr->styles, static_cast<const FrameMeasureMsg*>(msg));
      break;
    case CTL_PAGE_MSG_ADD: {
      const u32 page = Add(p, hdr->styles, static_cast<const CtlPageAdd*>(msg));
      if (param)
        *static_cast<u32*>(param) = page;
      break;
    }
    case CTL_PAGE_MSG_DISABLE_TAB:
    case CTL_PAGE_MSG_ENABLE_TAB: {
      const s32 code = s32(FrameMsgValueOf(msg));
      ASSERTMSG(!IsBtnCode(code), "!IsBtnCode(pageCode)");
      const u32 button = IsBtnCode(code) ? 0 : ButtonOf(control, code);
      ASSERTMSG(button, "btnFrame");
      if (button)
        FrameEnable(button, hdr->msgId == CTL_PAGE_MSG_ENABLE_TAB);
      break;
    }
    case CTL_PAGE_MSG_GET_CURRENT:
      ASSERTMSG(param, "code");
      if (param)
        *static_cast<s32*>(param) = p->current;
      break;
    case CTL_PAGE_MSG_GET_PAGE:
      ASSERTMSG(param, "itemFrame");
      if (param)
        *static_cast<u32*>(param) = PageOf(control, s32(FrameMsgValueOf(msg)));
      break;
    case CTL_PAGE_MSG_PAGE_OF_TAB: {
      const s32 code = s32(FrameMsgValueOf(msg));
      ASSERTMSG(IsBtnCode(code), "IsBtnCode(btnCode)");
      ASSERTMSG(param, "pageCode");
      if (param)
        *static_cast<s32*>(param) = ~code;
      break;
    }
    case CTL_PAGE_MSG_TAB_ENABLED: {
      ASSERTMSG(param, "isEnabled");
      const u32 button = ButtonOf(control, s32(FrameMsgValueOf(msg)));
      ASSERTMSG(button, "btnFrame");
      if (param && button)
        *static_cast<u32*>(param) = FrameIsEnabled(button) ? 1 : 0;
      break;
    }
    case CTL_PAGE_MSG_SHOW_PAGE: {
      const s32 code = s32(FrameMsgValueOf(msg));
      ASSERTMSG(!IsBtnCode(code), "!IsBtnCode(code)");
      if (!IsBtnCode(code))
        ShowPage(p, hdr->styles, code, false);
      break;
    }
  }
}

}  // namespace ctlpage_impl

u32 CtlPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlpage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!*hdr->param, "!obj");
      auto* p = new CPages();
      p->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      ASSERTMSG(*hdr->param, "obj");
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case CTL_PAGE_MSG_METRICS:
      if (auto* m = static_cast<CtlPageMetrics*>(param))
        *m = {nullptr, nullptr, 0, 1, 0, 20, 0};
      return 0;
  }
  if (CPages* p = Of(hdr))
    Handle(hdr, p, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CtlPageAddPage(u32 frameId, const char16_t* buttonLabel, u32 styles, s32 code, FrameProc proc,
                   void* createParam) {
  CtlPageAdd add = {buttonLabel, styles, code, proc, createParam};
  u32 page = 0;
  FrameSendMessage(frameId, CTL_PAGE_MSG_ADD, &add, &page);
  return page;
}
