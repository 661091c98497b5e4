// The scroll view.
#include "engine/controls/ctlview.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/controls/ctlscroll.h"

// Named after the file: the library's files compile in batches.
namespace ctlview_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 BAR_STYLE = 0x100;
constexpr float BAR_GAP = 4;
constexpr float FIT_TOLERANCE = 0.1f;

struct CView {
  float step = 32;
  u32 frameId = 0;
  bool showBars = true;
};

CView* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CView*>(*hdr->param) : nullptr;
}

u32 Clip(u32 view) {
  return FrameGetChild(view, CTL_VIEW_CHILD_CLIP);
}
u32 Page(u32 view) {
  const u32 clip = Clip(view);
  return clip ? FrameGetChild(clip, 0) : 0;
}

CtlViewScrollData BarData(u32 bar) {
  CtlViewScrollData data = {0, 0, 0, 0};
  if (!bar)
    return data;
  data.size = CtlGetMsg72(bar);
  s32 range[2];
  CtlScrollGetRange(range, bar);
  data.rangeMin = range[0];
  data.rangeMax = range[1];
  data.position = s32(CtlGetMsg73(bar));
  return data;
}

// Moves the page to the bars' positions.
void MovePage(u32 view) {
  const u32 clip = Clip(view);
  if (!clip)
    return;
  const CtlViewScrollData h = BarData(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H));
  const CtlViewScrollData v = BarData(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V));
  const float offset[2] = {-float(h.position), float(v.position)};
  FrameSetScrollOffset(clip, offset);
}

void MakeChild(u32 parent, u32 childId, const CtlViewChild* child) {
  if (u32 old = FrameGetChild(parent, childId))
    FrameDestroy(old);
  if (child && child->proc && FrameIsValid(parent))
    FrameCreate(parent, child->styles | CHILD_STYLES, childId, child->proc, child->param, nullptr);
}

// Makes, keeps or destroys one bar; true when it exists.
u32 Bar(CView* v, u32 childId, bool needed, u32 styles) {
  const u32 view = v->frameId;
  u32 bar = FrameGetChild(view, childId);
  if (!needed) {
    if (bar)
      FrameDestroy(bar);
    return 0;
  }
  if (!bar) {
    bar = FrameCreate(view, styles, childId, &CtlScrollProc, nullptr, nullptr);
    FrameProc skin = nullptr;
    FrameSendMessage(view, CTL_VIEW_MSG_BAR_CLASS, nullptr, &skin);
    if (skin && bar)
      FrameAddClass(bar, skin, 0);
  }
  FrameShow(bar, v->showBars);
  return bar;
}

void Layout(CView* v, u32 styles, const FrameLayoutMsg* m) {
  const u32 view = v->frameId;
  const u32 page = Page(view);
  if (!page)
    return;
  const bool hEnabled = styles & (CTL_VIEW_STYLE_SCROLL_ON_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_TOP);
  const bool vEnabled = styles & (CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT);
  const bool always = styles & CTL_VIEW_STYLE_SCROLL_ALWAYS;
  float oldSize[2];
  FrameGetGeometry(page, nullptr, oldSize, nullptr, nullptr);
  const CtlViewScrollData oldH = BarData(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H));
  const CtlViewScrollData oldV = BarData(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V));

  float p[2];
  const float avail[2] = {hEnabled ? 0 : m->width, vEnabled ? 0 : m->height};
  FrameMeasure(p, page, avail);
  float margins[4] = {0, 0, m->width, m->height};
  const bool left = styles & CTL_VIEW_STYLE_SCROLL_ON_LEFT;
  const u32 vbar = Bar(v, CTL_VIEW_CHILD_SCROLL_V,
                       vEnabled && (always || p[1] > m->height + FIT_TOLERANCE), BAR_STYLE);
  if (vbar) {
    FrameMarginsPlaceChild(vbar, left ? 0xC4 : 0xC8, margins, nullptr);
    FrameMarginsApply(BAR_GAP, left ? FRAME_MARGINS_LEFT : FRAME_MARGINS_RIGHT, margins);
  }
  const bool top = styles & CTL_VIEW_STYLE_SCROLL_ON_TOP;
  const u32 hbar = Bar(v, CTL_VIEW_CHILD_SCROLL_H,
                       hEnabled && (always || p[0] > m->width + FIT_TOLERANCE),
                       CTL_SCROLL_STYLE_HORIZONTAL | BAR_STYLE);
  if (hbar) {
    FrameMarginsPlaceChild(hbar, top ? 0x130 : 0x121, margins, nullptr);
    FrameMarginsApply(BAR_GAP, top ? FRAME_MARGINS_TOP : FRAME_MARGINS_BOTTOM, margins);
  }
  const u32 header = FrameGetChild(view, CTL_VIEW_CHILD_HEADER);
  if (header && FrameIsShown(header))
    FrameMarginsPlaceChild(header, 0x130, margins, nullptr);
  const float remaining[2] = {margins[2] - margins[0], margins[3] - margins[1]};
  if (remaining[0] != m->width || remaining[1] != m->height) {
    const float again[2] = {hbar ? 0 : remaining[0], vbar ? 0 : remaining[1]};
    FrameMeasure(p, page, again);
  }
  if (vbar) {
    FrameSendMessage(vbar, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(u32(std::lround(remaining[1]))),
                     nullptr);
    const s32 range[2] = {0, s32(std::ceil(p[1]))};
    FrameSendMessage(vbar, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
  }
  if (hbar) {
    FrameSendMessage(hbar, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(u32(std::lround(remaining[0]))),
                     nullptr);
    const s32 range[2] = {0, s32(std::ceil(p[0]))};
    FrameSendMessage(hbar, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
  }
  FrameMarginsPlaceChild(Clip(view), FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, margins,
                         nullptr);
  const float x = ((styles & CTL_VIEW_STYLE_ALIGN_RIGHT) && p[0] < remaining[0])
                      ? remaining[0] - p[0]
                      : 0;
  const float y = ((styles & CTL_VIEW_STYLE_ALIGN_BOTTOM) && p[1] < remaining[1])
                      ? 0
                      : remaining[1] - p[1];
  const float pos[2] = {x, y};
  FrameSetRect(page, pos, p);
  MovePage(view);
  const bool wheel = (vbar && FrameIsShown(vbar)) || (hbar && FrameIsShown(hbar));
  FrameSetMouseFlags(view, wheel ? FRAME_MOUSE_WHEEL : 0, wheel ? 0 : FRAME_MOUSE_WHEEL);
  if (p[0] != oldSize[0] || p[1] != oldSize[1]) {
    CtlViewPageChange change = {{oldSize[0], oldSize[1]},
                                oldH,
                                oldV,
                                {p[0], p[1]},
                                BarData(hbar),
                                BarData(vbar)};
    FrameNotify(view, CTL_VIEW_NOTIFY_PAGE_SIZE, 0, reinterpret_cast<unsigned_ptr>(&change));
  }
}

void Smooth(u32 bar, float amount) {
  FrameSendMessage(bar, CTL_SCROLL_MSG_SMOOTH, FrameMsgValue(u32(s32(std::lround(amount)))),
                   nullptr);
}

void BarNotify(CView* v, const FrameNotifyRecord* n) {
  const u32 bar = n->frameId;
  const float size = float(CtlGetMsg72(bar));
  switch (n->notifyId) {
    case CTL_SCROLL_NOTIFY_STEP_INC: Smooth(bar, v->step); break;
    case CTL_SCROLL_NOTIFY_STEP_DEC: Smooth(bar, -v->step); break;
    case CTL_SCROLL_NOTIFY_PAGE_INC: Smooth(bar, size - v->step); break;
    case CTL_SCROLL_NOTIFY_PAGE_DEC: Smooth(bar, -(size - v->step)); break;
    case CTL_SCROLL_NOTIFY_POS:
      FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(n->value), nullptr);
      MovePage(v->frameId);
      break;
  }
}

void SetPos(u32 view, u32 childId, s32 position) {
  const u32 bar = FrameGetChild(view, childId);
  if (!bar || s32(CtlGetMsg73(bar)) == position)
    return;
  FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(u32(position)), nullptr);
  MovePage(view);
}

// The view's own messages; false for the ones to pass to the page.
bool Own(const FrameMsgHeader* hdr, CView* v, void* msg, void* param) {
  const u32 view = hdr->frameId;
  switch (hdr->msgId) {
    case CTL_VIEW_MSG_GET_HEADER:
    case CTL_VIEW_MSG_GET_PAGE: {
      const bool header = hdr->msgId == CTL_VIEW_MSG_GET_HEADER;
      ASSERTMSG(param, header ? "headerId" : "pageId");
      if (param)
        *static_cast<u32*>(param) = header ? FrameGetChild(view, CTL_VIEW_CHILD_HEADER) : Page(view);
      return true;
    }
    case CTL_VIEW_MSG_GET_SCROLL_H:
    case CTL_VIEW_MSG_GET_SCROLL_V: {
      ASSERTMSG(param, "scrollData");
      if (param)
        *static_cast<CtlViewScrollData*>(param) = BarData(FrameGetChild(
            view, hdr->msgId == CTL_VIEW_MSG_GET_SCROLL_H ? CTL_VIEW_CHILD_SCROLL_H
                                                          : CTL_VIEW_CHILD_SCROLL_V));
      return true;
    }
    case CTL_VIEW_MSG_BAR_CLASS:
      return true;
    case CTL_VIEW_MSG_SHOW_BARS:
      v->showBars = FrameMsgValueOf(msg) != 0;
      FrameInvalidateLayout(view);
      return true;
    case CTL_VIEW_MSG_SHOW_RECT: {
      const float* r = static_cast<const float*>(msg);
      ASSERTMSG(r && MathRectIsValid(r), "MathRectIsValid(data)");
      if (!r || !MathRectIsValid(r))
        return true;
      if (u32 h = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H)) {
        const s32 range[2] = {s32(std::floor(r[0])), s32(std::ceil(r[2]))};
        FrameSendMessage(h, CTL_SCROLL_MSG_SHOW_RANGE, const_cast<s32*>(range), nullptr);
      }
      if (u32 vb = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V)) {
        const s32 max = BarData(vb).rangeMax;
        const s32 range[2] = {max - s32(std::ceil(r[3])), max - s32(std::floor(r[1]))};
        FrameSendMessage(vb, CTL_SCROLL_MSG_SHOW_RANGE, const_cast<s32*>(range), nullptr);
      }
      return true;
    }
    case CTL_VIEW_MSG_CREATE_HEADER:
      MakeChild(view, CTL_VIEW_CHILD_HEADER, static_cast<const CtlViewChild*>(msg));
      return true;
    case CTL_VIEW_MSG_SET_POS_H:
      SetPos(view, CTL_VIEW_CHILD_SCROLL_H, s32(FrameMsgValueOf(msg)));
      return true;
    case CTL_VIEW_MSG_SET_STEP:
      v->step = float(FrameMsgValueOf(msg));
      return true;
    case CTL_VIEW_MSG_CREATE_PAGE:
      if (u32 clip = Clip(view))
        MakeChild(clip, 0, static_cast<const CtlViewChild*>(msg));
      FrameInvalidateLayout(view);
      return true;
    case CTL_VIEW_MSG_SET_POS_V:
      SetPos(view, CTL_VIEW_CHILD_SCROLL_V, s32(FrameMsgValueOf(msg)));
      return true;
    case CTL_VIEW_MSG_SHOW_HEADER: {
      const u32 header = FrameGetChild(view, CTL_VIEW_CHILD_HEADER);
      ASSERTMSG(header, "headerId");
      if (header) {
        FrameShow(header, FrameMsgValueOf(msg) != 0);
        FrameInvalidateLayout(view);
      }
      return true;
    }
  }
  return false;
}

}  // namespace ctlview_impl

u32 CtlViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlview_impl;
  const u32 view = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!((hdr->styles & CTL_VIEW_STYLE_SCROLL_ON_LEFT) &&
                  (hdr->styles & CTL_VIEW_STYLE_SCROLL_ON_RIGHT)),
                "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_LEFT) && "
                "FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT))");
      ASSERTMSG(!((hdr->styles & CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) &&
                  (hdr->styles & CTL_VIEW_STYLE_SCROLL_ON_TOP)),
                "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) && "
                "FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_TOP))");
      auto* v = new CView();
      v->frameId = view;
      *hdr->param = reinterpret_cast<unsigned_ptr>(v);
      const u32 clip = FrameCreate(view, CHILD_STYLES, CTL_VIEW_CHILD_CLIP, &CtlViewClipProc,
                                   nullptr, nullptr);
      FrameSetMouseFlags(clip, 0, 0xFFFFFFFF);
      const float zero[2] = {0, 0};
      FrameSetScrollOffset(clip, zero);
      if (const auto* page = *static_cast<const CtlViewChild* const*>(msg))
        MakeChild(clip, 0, page);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  CView* v = Of(hdr);
  if (!v)
    return FrameCallBaseProc(hdr, msg, param);
  if (hdr->msgId >= FRAME_MSG_EX) {
    if (Own(hdr, v, msg, param))
      return 0;
    const u32 page = Page(view);
    return page ? FrameSendMessage(page, hdr->msgId, msg, param) : 0;
  }
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT:
      Layout(v, hdr->styles, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      m->outDims[0] = m->outDims[1] = 0;
      if (u32 page = Page(view)) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, page, avail);
        if (m->availWidth > 0)
          m->outDims[0] = std::min(m->outDims[0], m->availWidth);
        if (m->availHeight > 0)
          m->outDims[1] = std::min(m->outDims[1], m->availHeight);
      }
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (FrameGetParent(n->frameId) != view)
        break;
      if (n->childId == CTL_VIEW_CHILD_SCROLL_H || n->childId == CTL_VIEW_CHILD_SCROLL_V) {
        BarNotify(v, n);
        return 0;
      }
      if (n->childId == CTL_VIEW_CHILD_CLIP && n->notifyId >= FRAME_NOTIFY_EX) {
        FrameNotify(view, n->notifyId, n->value, n->param);
        return 0;
      }
      break;
    }
    case FRAME_MSG_WHEEL: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      u32 bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V);
      if (!bar)
        bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H);
      if (bar)
        Smooth(bar, s32(m->button) < 1 ? v->step : -v->step);
      break;
    }
    case FRAME_MSG_FOCUS:
      if (FrameMsgValueOf(msg) == 1) {
        if (u32 page = Page(view))
          FrameSetFocus(page);
      }
      break;
  }
  if (!FrameIsValid(view))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CtlViewClipProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId >= FRAME_NOTIFY_EX && FrameGetParent(n->frameId) == hdr->frameId) {
      FrameNotify(hdr->frameId, n->notifyId, n->value, n->param);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CtlViewGetHeader(u32 frameId) {
  u32 id = 0;
  FrameSendMessage(frameId, CTL_VIEW_MSG_GET_HEADER, nullptr, &id);
  return id;
}
void CtlViewGetScrollH(u32 frameId, CtlViewScrollData* out) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_GET_SCROLL_H, nullptr, out);
}
u32 CtlViewGetPage(u32 frameId) {
  u32 id = 0;
  FrameSendMessage(frameId, CTL_VIEW_MSG_GET_PAGE, nullptr, &id);
  return id;
}
void CtlViewGetScrollV(u32 frameId, CtlViewScrollData* out) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_GET_SCROLL_V, nullptr, out);
}
void CtlViewSetParam(u32 frameId, bool showBars) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_BARS, FrameMsgValue(showBars ? 1 : 0), nullptr);
}
void CtlViewScrollRectIntoView(u32 frameId, const float rect[4]) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_RECT, const_cast<float*>(rect), nullptr);
}
void CtlViewCreateHeader(u32 frameId, u32 styles, FrameProc proc, void* param) {
  CtlViewChild child = {styles, proc, param};
  FrameSendMessage(frameId, CTL_VIEW_MSG_CREATE_HEADER, &child, nullptr);
}
void CtlViewSetScrollPosH(u32 frameId, s32 position) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_SET_POS_H, FrameMsgValue(u32(position)), nullptr);
}
void CtlViewSetValue(u32 frameId, float step) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_SET_STEP, FrameMsgValue(u32(std::lround(step))), nullptr);
}
void CtlViewCreatePage(u32 frameId, u32 styles, FrameProc proc, void* param) {
  CtlViewChild child = {styles, proc, param};
  FrameSendMessage(frameId, CTL_VIEW_MSG_CREATE_PAGE, &child, nullptr);
}
void CtlViewSetScrollPosV(u32 frameId, s32 position) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_SET_POS_V, FrameMsgValue(u32(position)), nullptr);
}
void CtlViewShowHeader(u32 frameId, bool show) {
  FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_HEADER, FrameMsgValue(show ? 1 : 0), nullptr);
}
