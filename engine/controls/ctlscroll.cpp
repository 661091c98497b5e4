// The scroll bar.
#include "engine/controls/ctlscroll.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/frame/framecontent.h"

// Named after the file: the library's files compile in batches.
namespace ctlscroll_impl {

constexpr u32 REPEAT_TIMER = 0;
constexpr float REPEAT_FIRST = 0.5f;
constexpr float REPEAT_NEXT = 0.1f;
constexpr float SMOOTH_SECONDS = 0.25f;
constexpr float MIN_THUMB = 32;
constexpr float DEFAULT_THICKNESS = 12;
constexpr float DEFAULT_ARROW = 12;
constexpr u32 LAYER_PARTS_MASK = 0x10;
constexpr u32 LAYER_THUMB_MASK = 0x20;
constexpr u32 LAYER_PARTS = 4;
constexpr u32 LAYER_THUMB = 5;

struct Smooth {
  s32 amount;
  float elapsed;
};

struct CScroll {
  u32 element = CTL_SCROLL_NONE;
  u32 frameId = 0;
  float dims[2] = {0, 0};
  float press = 0;  // along the axis, in frame coordinates
  u32 size = 0;
  s32 pos = 0;
  s32 range[2] = {0, 0};
  u32 axis = 1;
  bool reversed = false;
  bool arrowsOnly = false;
  bool smoothing = false;
  bool ticking = false;
  Smooth smooth = {0, 0};
  float grab = 0;

  s64 Count() const { return s64(range[1]) - range[0] + 1; }

  s32 Clamp(s64 p) const {
    if (s64(size) < Count())
      return s32(std::min<s64>(std::max<s64>(p, range[0]), s64(range[1]) - size + 1));
    return range[0];
  }
};

// Geometry along the axis, measured from the bar's decrease end.
struct Geometry {
  float length;     // L
  float thickness;  // T
  float arrow;      // a
  float track;      // t
  float thumb;      // thumb length
  float step;       // per position
  float thumbStart;
};

CScroll* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CScroll*>(*hdr->param) : nullptr;
}

CtlScrollMetrics Metrics(u32 frameId) {
  CtlScrollMetrics metrics = {0, 0};
  FrameSendMessage(frameId, CTL_SCROLL_MSG_METRICS, nullptr, &metrics);
  return metrics;
}

// From a coordinate along the axis (frame coordinates) to the distance from
// the decrease end, and back.
float ToU(const CScroll* s, float c, float length) {
  return s->axis == 0 ? c : length - c;
}

Geometry Measure(const CScroll* s, float arrowMetric) {
  Geometry g = {};
  g.length = s->dims[s->axis];
  g.thickness = s->dims[1 - s->axis];
  g.arrow = std::min(arrowMetric > 0 ? arrowMetric : g.thickness, g.length / 2);
  g.track = std::max(g.length - 2 * g.arrow, 0.0f);
  const s64 count = s->Count();
  if (s64(s->size) < count) {
    g.thumb = g.track * float(s->size) / float(count);
    if (g.thumb < MIN_THUMB)
      g.thumb = std::min(g.track / 2, MIN_THUMB);
    g.step = (g.track - g.thumb) / float(count - s->size);
  } else {
    g.thumb = g.track;
    g.step = 0;
  }
  if (s->element == CTL_SCROLL_THUMB) {
    const float start = ToU(s, s->press, g.length) - s->grab;
    g.thumbStart = std::clamp(start, g.arrow, std::max(g.arrow, g.arrow + g.track - g.thumb));
  } else {
    const s64 offset = s->reversed ? s64(s->range[1]) - s->size + 1 - s->pos
                                   : s64(s->pos) - s->range[0];
    g.thumbStart = g.arrow + g.step * float(offset);
  }
  return g;
}

Geometry GeometryOf(const CScroll* s) {
  return Measure(s, Metrics(s->frameId).arrowLength);
}

// The position the thumb stands for when it starts at thumbStart.
s32 PosFromThumb(const CScroll* s, const Geometry& g, float thumbStart) {
  s64 offset = g.step > 0 ? s64(std::lround((thumbStart - g.arrow) / g.step)) : 0;
  s64 p = s->reversed ? s64(s->range[1]) - s->size + 1 - offset : s64(s->range[0]) + offset;
  return s->Clamp(p);
}

u32 HitTest(const CScroll* s, const Geometry& g, float c, float* grab) {
  const float u = ToU(s, c, g.length);
  if (u < 0 || u > g.length)
    return CTL_SCROLL_NONE;
  if (u <= g.arrow)
    return CTL_SCROLL_ARROW_DEC;
  if (u >= g.length - g.arrow)
    return CTL_SCROLL_ARROW_INC;
  if (u < g.thumbStart)
    return CTL_SCROLL_PAGE_DEC;
  if (u > g.thumbStart + g.thumb)
    return CTL_SCROLL_PAGE_INC;
  if (grab)
    *grab = u - g.thumbStart;
  return CTL_SCROLL_THUMB;
}

// The frame rectangle of the span [u0, u1] from the decrease end.
void SpanRect(const CScroll* s, const Geometry& g, float u0, float u1, float out[4]) {
  if (s->axis == 0) {
    out[0] = u0;
    out[1] = 0;
    out[2] = u1;
    out[3] = g.thickness;
  } else {
    out[0] = 0;
    out[1] = g.length - u1;
    out[2] = g.thickness;
    out[3] = g.length - u0;
  }
}

void SendPart(u32 frameId, u32 kind, const float rect[4], u32 layer) {
  if (rect[2] > rect[0] && rect[3] > rect[1])
    FrameSendContentMessage(frameId, kind, 0, rect, layer, nullptr);
}

void Draw(CScroll* s, const FramePaintDoneMsg* done) {
  s->dims[0] = done->width;
  s->dims[1] = done->height;
  const u32 frameId = s->frameId;
  const Geometry g = GeometryOf(s);
  float r[4];
  if ((done->invalidLayers & LAYER_THUMB_MASK) && !s->arrowsOnly) {
    SpanRect(s, g, g.thumbStart, g.thumbStart + g.thumb, r);
    SendPart(frameId, CTL_SCROLL_PAINT_THUMB, r, LAYER_THUMB);
  }
  if ((done->invalidLayers & LAYER_PARTS_MASK) && FrameIsValid(frameId)) {
    if (!s->arrowsOnly) {
      SpanRect(s, g, g.arrow, g.arrow + g.track, r);
      SendPart(frameId, CTL_SCROLL_PAINT_TRACK, r, LAYER_PARTS);
    }
    SpanRect(s, g, 0, g.arrow, r);
    SendPart(frameId, CTL_SCROLL_PAINT_ARROW_DEC, r, LAYER_PARTS);
    SpanRect(s, g, g.length - g.arrow, g.length, r);
    SendPart(frameId, CTL_SCROLL_PAINT_ARROW_INC, r, LAYER_PARTS);
  }
}

u32 Swapped(const CScroll* s, u32 notifyId) {
  if (!s->reversed)
    return notifyId;
  switch (notifyId) {
    case CTL_SCROLL_NOTIFY_STEP_INC: return CTL_SCROLL_NOTIFY_STEP_DEC;
    case CTL_SCROLL_NOTIFY_STEP_DEC: return CTL_SCROLL_NOTIFY_STEP_INC;
    case CTL_SCROLL_NOTIFY_PAGE_INC: return CTL_SCROLL_NOTIFY_PAGE_DEC;
    case CTL_SCROLL_NOTIFY_PAGE_DEC: return CTL_SCROLL_NOTIFY_PAGE_INC;
  }
  return notifyId;
}

// One repeat step, while the press coordinate still lies on the element.
void Step(CScroll* s) {
  const Geometry g = GeometryOf(s);
  if (HitTest(s, g, s->press, nullptr) != s->element)
    return;
  u32 notifyId;
  switch (s->element) {
    case CTL_SCROLL_ARROW_INC: notifyId = CTL_SCROLL_NOTIFY_STEP_INC; break;
    case CTL_SCROLL_ARROW_DEC: notifyId = CTL_SCROLL_NOTIFY_STEP_DEC; break;
    case CTL_SCROLL_PAGE_INC: notifyId = CTL_SCROLL_NOTIFY_PAGE_INC; break;
    case CTL_SCROLL_PAGE_DEC: notifyId = CTL_SCROLL_NOTIFY_PAGE_DEC; break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'm_element'");
      return;
  }
  FrameNotify(s->frameId, Swapped(s, notifyId), 0, 0);
}

void RedrawThumb(u32 frameId) {
  FrameClearContentLayers(frameId, LAYER_THUMB_MASK);
}

void StopSmooth(CScroll* s) {
  s->smoothing = false;
}

void Tick(CScroll* s, const FrameTickMsg* tick) {
  if (!s->smoothing) {
    s->ticking = false;
    FrameUnregisterMessage(s->frameId, FRAME_MSG_TICK);
    return;
  }
  auto progress = [](float e) { return 1 - (1 - 4 * e) * (1 - 4 * e); };
  const float old = s->smooth.elapsed;
  const float now = std::min(old + tick->smoothed, SMOOTH_SECONDS);
  s->smooth.elapsed = now;
  const s64 change = std::llround((progress(now) - progress(old)) * float(s->smooth.amount));
  s->pos = s->Clamp(s64(s->pos) + change);
  if (now >= SMOOTH_SECONDS)
    s->smoothing = false;
  RedrawThumb(s->frameId);
  FrameNotify(s->frameId, CTL_SCROLL_NOTIFY_POS, u32(s->pos), 0);
}

void ShowRange(CScroll* s, const s32* range) {
  const s64 lo = range[0], hi = range[1], p = s->pos, size = s->size;
  if ((lo < p) == (hi > p + size))
    return;
  const s64 target = ((lo < p) == (hi - lo <= size)) ? lo : hi - size;
  FrameNotify(s->frameId, CTL_SCROLL_NOTIFY_POS, u32(s->Clamp(target)), 0);
}

void Handle(const FrameMsgHeader* hdr, CScroll* s, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      Draw(s, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_KEY_DOWN: {
      u32 notifyId = 0;
      switch (static_cast<const FrameKeyMsg*>(msg)->key) {
        case 26: notifyId = CTL_SCROLL_NOTIFY_PAGE_INC; break;
        case 27: notifyId = CTL_SCROLL_NOTIFY_PAGE_DEC; break;
        case 28:
        case 30: notifyId = CTL_SCROLL_NOTIFY_STEP_INC; break;
        case 29:
        case 31: notifyId = CTL_SCROLL_NOTIFY_STEP_DEC; break;
      }
      if (notifyId)
        FrameNotify(frameId, Swapped(s, notifyId), 0, 0);
      break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->buttonState != 1)
        break;
      StopSmooth(s);
      s->press = s->axis == 0 ? m->x : m->y;
      s->element = CTL_SCROLL_NONE;
      s->element = HitTest(s, GeometryOf(s), s->press, &s->grab);
      FrameClearContent(frameId);
      if (s->element >= CTL_SCROLL_ARROW_INC && s->element <= CTL_SCROLL_PAGE_DEC) {
        Step(s);
        if (FrameIsValid(frameId))
          FrameSetTimer(frameId, REPEAT_TIMER, REPEAT_FIRST);
      }
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!(m->buttonState & 1) || s->element == CTL_SCROLL_NONE)
        break;
      const float c = s->axis == 0 ? m->x : m->y;
      if (s->element == CTL_SCROLL_THUMB) {
        const s32 before = PosFromThumb(s, GeometryOf(s), GeometryOf(s).thumbStart);
        s->press = c;
        const Geometry g = GeometryOf(s);
        const s32 after = PosFromThumb(s, g, g.thumbStart);
        if (after != before)
          FrameNotify(frameId, CTL_SCROLL_NOTIFY_POS, u32(after), 0);
        if (FrameIsValid(frameId))
          RedrawThumb(frameId);
      } else {
        s->press = c;
      }
      break;
    }
    case FRAME_MSG_CLICK:
      if (static_cast<const FrameMouseMsg*>(msg)->button == 0) {
        s->element = CTL_SCROLL_NONE;
        FrameClearContent(frameId);
        FrameKillTimer(frameId, REPEAT_TIMER);
      }
      break;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      const CtlScrollMetrics metrics = Metrics(frameId);
      const float thickness = metrics.thickness > 0 ? metrics.thickness : DEFAULT_THICKNESS;
      float along = 2 * (metrics.arrowLength > 0 ? metrics.arrowLength : DEFAULT_ARROW);
      const float avail = s->axis == 0 ? m->availWidth : m->availHeight;
      if (!s->arrowsOnly)
        along = std::max(along, avail);
      m->outDims[s->axis] = along;
      m->outDims[1 - s->axis] = thickness;
      break;
    }
    case FRAME_MSG_TIMER:
      if (static_cast<const FrameTimerMsg*>(msg)->timerId == REPEAT_TIMER &&
          s->element >= CTL_SCROLL_ARROW_INC && s->element <= CTL_SCROLL_PAGE_DEC) {
        FrameSetTimer(frameId, REPEAT_TIMER, REPEAT_NEXT);
        Step(s);
      }
      break;
    case FRAME_MSG_TICK:
      Tick(s, static_cast<const FrameTickMsg*>(msg));
      break;
    case CTL_SCROLL_MSG_GET_ELEMENT:
      ASSERTMSG(param, "element");
      if (param)
        *static_cast<u32*>(param) = s->element;
      break;
    case CTL_SCROLL_MSG_GET_SIZE:
      ASSERTMSG(param, "size");
      if (param)
        *static_cast<u32*>(param) = s->size;
      break;
    case CTL_SCROLL_MSG_GET_POS:
      ASSERTMSG(param, "pos");
      if (param)
        *static_cast<s32*>(param) = s->pos;
      break;
    case CTL_SCROLL_MSG_GET_RANGE:
      ASSERTMSG(param, "range");
      if (param) {
        static_cast<s32*>(param)[0] = s->range[0];
        static_cast<s32*>(param)[1] = s->range[1];
      }
      break;
    case CTL_SCROLL_MSG_SMOOTH:
      s->smooth = {static_cast<s32>(FrameMsgValueOf(msg)), 0};
      s->smoothing = true;
      if (!s->ticking) {
        s->ticking = true;
        FrameRegisterMessage(frameId, FRAME_MSG_TICK);
      }
      break;
    case CTL_SCROLL_MSG_SHOW_RANGE:
      ShowRange(s, static_cast<const s32*>(msg));
      break;
    case CTL_SCROLL_MSG_SET_SIZE:
      s->size = std::max<u32>(FrameMsgValueOf(msg), 1);
      s->pos = s->Clamp(s->pos);
      RedrawThumb(frameId);
      break;
    case CTL_SCROLL_MSG_SET_POS:
      s->pos = s->Clamp(static_cast<s32>(FrameMsgValueOf(msg)));
      RedrawThumb(frameId);
      break;
    case CTL_SCROLL_MSG_SET_RANGE: {
      const s32* range = static_cast<const s32*>(msg);
      ASSERTMSG(range[1] >= range[0], "range.max >= range.min");
      if (range[1] < range[0])
        break;
      s->range[0] = range[0];
      s->range[1] = range[1];
      s->pos = s->Clamp(s->pos);
      RedrawThumb(frameId);
      break;
    }
  }
}

u32 PartColour(u32 kind) {
  switch (kind) {
    case CTL_SCROLL_PAINT_ARROW_INC:
    case CTL_SCROLL_PAINT_ARROW_DEC: return CTL_SCROLL_COLOR_ARROW;
    case CTL_SCROLL_PAINT_TRACK: return CTL_SCROLL_COLOR_TRACK;
    case CTL_SCROLL_PAINT_THUMB: return CTL_SCROLL_COLOR_THUMB;
  }
  return 0;
}

}  // namespace ctlscroll_impl

u32 CtlScrollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlscroll_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* s = new CScroll();
      s->frameId = hdr->frameId;
      s->axis = (hdr->styles & CTL_SCROLL_STYLE_HORIZONTAL) ? 0 : 1;
      s->reversed = hdr->styles & CTL_SCROLL_STYLE_REVERSED;
      s->arrowsOnly = hdr->styles & CTL_SCROLL_STYLE_ARROWS_ONLY;
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (u32 colour = PartColour(paint->word1)) {
        // Drawn here; the frame system's own class would cover it with the
        // layer's colour.
        CtlAddFlatQuad(hdr->frameId, paint->rect, colour, paint->layer, paint->outModel);
        return 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
  }
  if (CScroll* s = Of(hdr))
    Handle(hdr, s, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

bool CtlScrollIsNeeded(u32 frameId) {
  s32 range[2] = {0, 0};
  CtlScrollGetRange(range, frameId);
  return s64(CtlGetMsg72(frameId)) < s64(range[1]) - range[0] + 1;
}

void CtlScrollGetRange(s32 out[2], u32 frameId) {
  out[0] = out[1] = 0;
  FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_RANGE, nullptr, out);
}
