// The slider.
#include "engine/controls/ctlslider.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/frame/framecontent.h"

// Named after the file: the library's files compile in batches.
namespace ctlslider_impl {

constexpr u32 STEP_TIMER = 0;
constexpr float FIRST_STEP_DELAY = 0.25f;
constexpr u32 LAYER_TRACK_MASK = 0x10;
constexpr u32 LAYER_THUMB_MASK = 0x20;

struct CSlider {
  bool dragging = false;
  float grab = 0;
  u32 frameId = 0;
  s32 range[2] = {0, 0};
  float fraction = 0;
  float target = 0;
  float thumb[2] = {0, 0};
  float travel[2] = {0, 0};
  u32 axis = 0;

  s64 Span() const { return s64(range[1]) - range[0]; }
  s32 Value() const {
    return s32(range[0] + std::llround(double(Span()) * fraction));
  }
  float ThumbOffset() const {
    if (Span() <= 0)
      return 0;
    return float(std::llround(double(Span()) * fraction)) / float(Span()) * travel[axis];
  }
};

CSlider* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CSlider*>(*hdr->param) : nullptr;
}

CtlSliderMetrics Metrics(u32 frameId) {
  CtlSliderMetrics m = {4, 16, 8};
  FrameSendMessage(frameId, CTL_SLIDER_MSG_METRICS, nullptr, &m);
  return m;
}

void SetFraction(CSlider* s, float x, bool notify) {
  if (s->Span() <= 0)
    return;
  x = std::clamp(x, 0.0f, 1.0f);
  if (x == s->fraction)
    return;
  const s32 before = s->Value();
  s->fraction = x;
  FrameClearContentLayers(s->frameId, LAYER_THUMB_MASK);
  if (notify && s->Value() != before)
    FrameNotify(s->frameId, CTL_SLIDER_NOTIFY_VALUE, u32(s->Value()), 0);
}

float FractionAt(const CSlider* s, float c) {
  if (s->travel[s->axis] <= 0)
    return 0;
  return std::clamp((c - s->thumb[s->axis] / 2) / s->travel[s->axis], 0.0f, 1.0f);
}

// One step toward the target; true when the thumb moved.
bool Step(CSlider* s) {
  if (s->Span() <= 0)
    return false;
  const float d = 1.0f / float(s->Span());
  const float candidate = s->fraction < s->target ? s->fraction + d : s->fraction - d;
  if (std::fabs(candidate - s->target) >= std::fabs(s->fraction - s->target))
    return false;
  const float before = s->fraction;
  SetFraction(s, candidate, true);
  return FrameIsValid(s->frameId) && s->fraction != before;
}

void Paint(CSlider* s, const FramePaintDoneMsg* done) {
  const u32 frameId = s->frameId;
  const CtlSliderMetrics m = Metrics(frameId);
  s->thumb[0] = m.thumbWidth;
  s->thumb[1] = m.thumbHeight;
  s->travel[0] = done->width - m.thumbWidth;
  s->travel[1] = done->height - m.thumbHeight;
  const float offset = s->ThumbOffset();
  if (done->invalidLayers & LAYER_THUMB_MASK) {
    float r[4];
    if (s->axis == 0) {
      const float y = (done->height - m.thumbHeight) / 2;
      const float rect[4] = {offset, y, offset + m.thumbWidth, y + m.thumbHeight};
      std::copy(rect, rect + 4, r);
    } else {
      const float x = (done->width - m.thumbWidth) / 2;
      const float rect[4] = {x, offset, x + m.thumbWidth, offset + m.thumbHeight};
      std::copy(rect, rect + 4, r);
    }
    FrameSendContentMessage(frameId, CTL_SLIDER_PAINT_THUMB, 0, r, 5, nullptr);
  }
  if ((done->invalidLayers & LAYER_TRACK_MASK) && FrameIsValid(frameId)) {
    float r[4];
    if (s->axis == 0) {
      const float y = (done->height - m.trackThickness) / 2;
      const float rect[4] = {0, y, done->width, y + m.trackThickness};
      std::copy(rect, rect + 4, r);
    } else {
      const float x = (done->width - m.trackThickness) / 2;
      const float rect[4] = {x, 0, x + m.trackThickness, done->height};
      std::copy(rect, rect + 4, r);
    }
    FrameSendContentMessage(frameId, CTL_SLIDER_PAINT_TRACK, 0, r, 4, nullptr);
  }
}

void Handle(const FrameMsgHeader* hdr, CSlider* s, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      Paint(s, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_KEY_DOWN: {
      if (s->Span() <= 0)
        break;
      const float d = 1.0f / float(s->Span());
      switch (static_cast<const FrameKeyMsg*>(msg)->key) {
        case 28:
        case 30: SetFraction(s, s->fraction + d, true); break;
        case 29:
        case 31: SetFraction(s, s->fraction - d, true); break;
      }
      break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0)
        break;
      FrameNotify(frameId, CTL_SLIDER_NOTIFY_PRESS, 0, 0);
      if (!FrameIsValid(frameId))
        break;
      const float along = s->axis == 0 ? m->x : m->y;
      const float across = s->axis == 0 ? m->y : m->x;
      float size[2];
      FrameGetGeometry(frameId, nullptr, size, nullptr, nullptr);
      const float offset = s->ThumbOffset();
      const bool onThumb = along >= offset && along <= offset + s->thumb[s->axis] &&
                           across >= 0 && across <= size[1 - s->axis];
      if (onThumb) {
        s->grab = along - (offset + s->thumb[s->axis] / 2);
        SetFraction(s, FractionAt(s, along - s->grab), true);
        s->dragging = true;
      } else {
        s->target = FractionAt(s, along);
        if (Step(s))
          FrameSetTimer(frameId, STEP_TIMER, FIRST_STEP_DELAY);
      }
      break;
    }
    case FRAME_MSG_TIMER:
      if (static_cast<const FrameTimerMsg*>(msg)->timerId == STEP_TIMER && Step(s) &&
          s->Span() > 0)
        FrameSetTimer(frameId, STEP_TIMER, 1.0f / float(s->Span()));
      break;
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      const float along = s->axis == 0 ? m->x : m->y;
      if (s->dragging)
        SetFraction(s, FractionAt(s, along - s->grab), true);
      else if (m->buttonState & 1)
        s->target = FractionAt(s, along);
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0)
        break;
      if (s->dragging) {
        const float along = s->axis == 0 ? m->x : m->y;
        const float at = FractionAt(s, along - s->grab);
        if (s->Span() > 0) {
          const s64 v = std::llround(double(s->Span()) * at);
          SetFraction(s, float(v) / float(s->Span()), false);
        }
        s->dragging = false;
      } else {
        FrameKillTimer(frameId, STEP_TIMER);
      }
      if (FrameIsValid(frameId))
        FrameNotify(frameId, CTL_SLIDER_NOTIFY_RELEASE, u32(s->Value()), 0);
      break;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      const CtlSliderMetrics metrics = Metrics(frameId);
      const float span = float(std::max<s64>(s->Span(), 1));
      if (s->axis == 0) {
        const float h = std::max(metrics.trackThickness, metrics.thumbHeight);
        m->outDims[0] = span * h / 2;
        m->outDims[1] = h;
      } else {
        const float w = std::max(metrics.trackThickness, metrics.thumbWidth);
        m->outDims[0] = w;
        m->outDims[1] = span * w / 2;
      }
      break;
    }
    case FRAME_MSG_TEXT_STYLE:
      FrameUpdateLayout(frameId);
      break;
    case CTL_SLIDER_MSG_SET_RANGE: {
      const s32* range = static_cast<const s32*>(msg);
      s->range[0] = range[0];
      s->range[1] = range[1];
      if (s->Span() <= 0)
        s->fraction = 0;
      FrameClearContentLayers(frameId, LAYER_THUMB_MASK);
      FrameUpdateLayout(frameId);
      break;
    }
    case CTL_SLIDER_MSG_SET_VALUE: {
      const s32 value = s32(FrameMsgValueOf(msg));
      ASSERTMSG(value >= s->range[0], "value >= m_range.min");
      ASSERTMSG(value <= s->range[1], "value <= m_range.max");
      if (value < s->range[0] || value > s->range[1] || s->Span() <= 0)
        break;
      SetFraction(s, float(double(value - s->range[0]) / double(s->Span())), false);
      break;
    }
    case CTL_SLIDER_MSG_GET_VALUE:
      ASSERTMSG(param, "value");
      if (param)
        *static_cast<s32*>(param) = s->Value();
      break;
  }
}

}  // namespace ctlslider_impl

u32 CtlSliderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlslider_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* s = new CSlider();
      s->frameId = hdr->frameId;
      s->axis = (hdr->styles & CTL_SLIDER_STYLE_VERTICAL) ? 1 : 0;
      if (const auto* range = *static_cast<const s32* const*>(msg)) {
        s->range[0] = range[0];
        s->range[1] = range[1];
      }
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 == CTL_SLIDER_PAINT_TRACK || paint->word1 == CTL_SLIDER_PAINT_THUMB) {
        u32 colour = CTL_SLIDER_COLOR_TRACK;
        if (paint->word1 == CTL_SLIDER_PAINT_THUMB)
          colour = FrameIsEnabled(hdr->frameId) ? CTL_SLIDER_COLOR_THUMB
                                                : CTL_SLIDER_COLOR_THUMB_DISABLED;
        CtlAddFlatQuad(hdr->frameId, paint->rect, colour, paint->layer, paint->outModel);
        return 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case CTL_SLIDER_MSG_METRICS: {
      if (auto* m = static_cast<CtlSliderMetrics*>(param))
        *m = {4, 16, 8};
      return 0;
    }
  }
  if (CSlider* s = Of(hdr))
    Handle(hdr, s, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}
