// The progress bar.
#include "engine/controls/ctlprogress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace ctlprogress_impl {

constexpr u32 PART_BAR = 0x3;
constexpr u32 PART_TEXT = 0x4;
constexpr u32 LAYER_BAR_MASK = 0x10;
constexpr u32 LAYER_TEXT_MASK = 0x40;

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

struct CProgress {
  CProgress() : coded(128), shown(128) {}
  u32 frameId = 0;
  u32 current = 0;
  u32 maximum = 100;
  float rate = 0;
  float accumulator = 0;
  TArray<char16_t> coded;
  TArray<char16_t> shown;
};

CProgress* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CProgress*>(*hdr->param) : nullptr;
}

u32 ValueParts(u32 styles) {
  return (styles & CTL_PROGRESS_AUTO_TEXT_STYLE_MASK) ? PART_BAR | PART_TEXT : PART_BAR;
}

void Redraw(u32 frameId, u32 parts) {
  FrameSendMessage(frameId, CTL_PROGRESS_MSG_REDRAW, FrameMsgValue(parts), nullptr);
}

void SetShown(CProgress* p, const char* text) {
  p->shown.Resize(64, 0);
  for (const char* c = text; *c; ++c)
    p->shown.Push(char16_t(*c));
  p->shown.Push(u'\0');
}

void FormatAutoText(CProgress* p, u32 styles) {
  char text[48];
  if (styles & CTL_PROGRESS_STYLE_PERCENT) {
    const u64 percent = p->maximum ? u64(p->current) * 100 / p->maximum : 0;
    std::snprintf(text, sizeof(text), "%llu%%", static_cast<unsigned long long>(percent));
  } else {
    std::snprintf(text, sizeof(text), "%u / %u", p->current, p->maximum);
  }
  SetShown(p, text);
}

void Draw(u32 frameId, const CtlProgressPaint* r) {
  if (r->layerMask & LAYER_BAR_MASK) {
    const float fraction =
        r->maximum ? float(double(r->current) / double(r->maximum)) : 0.0f;
    float rect[4] = {r->contentRect[0], r->contentRect[1], r->contentRect[2], r->contentRect[3]};
    const bool vertical = CtlProgressRectIsVertical(rect);
    if (vertical)
      CtlProgressRotateRect(rect);
    rect[2] = rect[0] + (rect[2] - rect[0]) * fraction;
    HGrModel model = nullptr;
    FrameSendContentMessage(frameId, CTL_PROGRESS_PAINT_BAR, 0, rect, 4,
                            reinterpret_cast<void**>(&model));
    if (model) {
      if (vertical)
        CtlProgressDrawQuads(1, &model);
      HandleClose(model);
    }
  }
  if ((r->layerMask & LAYER_TEXT_MASK) && r->text && FrameIsValid(frameId) &&
      !CtlProgressRectIsVertical(r->contentRect)) {
    const float height = r->contentRect[3] - r->contentRect[1];
    if (height >= 0.85f * FrameGetLineHeight(frameId))
      FrameSendTextMessage(frameId, CTL_PROGRESS_MSG_DRAW_TEXT, r->text, Length(r->text),
                           r->contentRect, 21, 16, 0, 0, nullptr);
  }
}

void Tick(CProgress* p, u32 styles, float elapsed) {
  if (p->rate == 0)
    return;
  const u32 frameId = p->frameId;
  if (p->current <= p->maximum) {
    p->accumulator += elapsed;
    const float speed = std::fabs(p->rate);
    const float steps = std::floor(p->accumulator * speed);
    if (!(steps >= 1.0f))
      return;  // not a whole step yet, or a rate that is not a number: no move
    // More steps than the bar holds (an infinite rate among them) take it to
    // its end; the count stays an integer.
    const u64 end = u64(p->maximum) + 1;
    const u64 n = steps < float(end) ? u64(steps) : end;
    p->accumulator -= float(n) / speed;
    if (p->rate > 0)
      p->current = u32(std::min<u64>(u64(p->current) + n, p->maximum));
    else
      p->current = u32(p->current > n ? p->current - n : 0);
    Redraw(frameId, ValueParts(styles));
    if (p->current != 0 && p->current != p->maximum)
      return;
  }
  p->rate = 0;
  FrameNotify(frameId, CTL_PROGRESS_NOTIFY_STOPPED, 0, 0);
}

void Handle(const FrameMsgHeader* hdr, CProgress* p, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (hdr->styles & CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)
        FormatAutoText(p, hdr->styles);
      CtlProgressPaint r = {done->invalidLayers, {}, {}, p->current, p->maximum,
                            p->shown.Count() > 1 ? p->shown.Ptr() : nullptr};
      std::copy(done->clientRect, done->clientRect + 4, r.contentRect);
      std::copy(done->frameRect, done->frameRect + 4, r.frameRect);
      FrameSendMessage(frameId, CTL_PROGRESS_MSG_DRAW, &r, nullptr);
      break;
    }
    case FRAME_MSG_TICK:
      Tick(p, hdr->styles, static_cast<const FrameTickMsg*>(msg)->smoothed);
      break;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      m->outDims[0] = m->availWidth;
      m->outDims[1] = 1.5f * FrameGetLineHeight(frameId);
      break;
    }
    case FRAME_MSG_LANGUAGE:
      if (p->coded.Count() > 1)
        FrameTextLoad(frameId, p->coded.Ptr(), 0);
      break;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      const char16_t* text = ready->text ? ready->text : u"";
      p->shown.Assign(text, Length(text) + 1);
      Redraw(frameId, PART_TEXT);
      break;
    }
    case FRAME_MSG_TEXT_STYLE:
      Redraw(frameId, ValueParts(hdr->styles));
      Redraw(frameId, PART_TEXT);
      FrameUpdateLayout(frameId);
      break;
    case CTL_PROGRESS_MSG_GET_CURRENT:
      ASSERTMSG(param, "curr");
      if (param)
        *static_cast<u32*>(param) = p->current;
      break;
    case CTL_PROGRESS_MSG_GET_MAX:
      ASSERTMSG(param, "max");
      if (param)
        *static_cast<u32*>(param) = p->maximum;
      break;
    case CTL_PROGRESS_MSG_SET_CURRENT:
      if (FrameMsgValueOf(msg) != p->current) {
        p->current = FrameMsgValueOf(msg);
        Redraw(frameId, ValueParts(hdr->styles));
      }
      break;
    case CTL_PROGRESS_MSG_SET_RATE: {
      const float* rate = static_cast<const float*>(msg);
      ASSERTMSG(rate, "incrementsPerSecond");
      if (rate && *rate != p->rate) {
        p->rate = *rate;
        p->accumulator = 0;
        FrameRegisterMessage(frameId, FRAME_MSG_TICK);
      }
      break;
    }
    case CTL_PROGRESS_MSG_SET_MAX:
      if (FrameMsgValueOf(msg) != p->maximum) {
        p->maximum = FrameMsgValueOf(msg);
        Redraw(frameId, ValueParts(hdr->styles));
      }
      break;
    case CTL_PROGRESS_MSG_SET_PERCENT: {
      const u32 value = u32(u64(FrameMsgValueOf(msg)) * p->maximum / 100);
      if (value != p->current) {
        p->current = value;
        Redraw(frameId, ValueParts(hdr->styles));
      }
      break;
    }
    case CTL_PROGRESS_MSG_SET_TEXT: {
      ASSERTMSG(!FrameTestStyles(frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK),
                "!FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)");
      if (hdr->styles & CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)
        break;
      const auto* coded = static_cast<const char16_t*>(msg);
      if (!coded) {
        p->coded.SetCount(0);
        p->shown.SetCount(0);
        Redraw(frameId, PART_TEXT);
        break;
      }
      const u32 n = Length(coded);
      if (p->coded.Count() == n + 1 && std::equal(coded, coded + n, p->coded.Ptr()))
        break;
      p->coded.Assign(coded, n + 1);
      FrameTextLoad(frameId, p->coded.Ptr(), 0);
      break;
    }
    case CTL_PROGRESS_MSG_DRAW_TEXT: {
      FrameAddTextContentFromRecord(frameId, *static_cast<const FrameTextLayoutRecord*>(msg));
      break;
    }
    case CTL_PROGRESS_MSG_DRAW:
      Draw(frameId, static_cast<const CtlProgressPaint*>(msg));
      break;
    case CTL_PROGRESS_MSG_REDRAW: {
      const u32 parts = FrameMsgValueOf(msg);
      u32 layers = 0;
      if (parts & PART_BAR)
        layers |= LAYER_BAR_MASK;
      if (parts & PART_TEXT)
        layers |= LAYER_TEXT_MASK;
      if (layers)
        FrameClearContentLayers(frameId, layers);
      break;
    }
  }
}

}  // namespace ctlprogress_impl

u32 CtlProgressProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlprogress_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* p = new CProgress();
      p->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_LANGUAGE);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 == CTL_PROGRESS_PAINT_BAR) {
        // Drawn in the layer's colour by the frame system's own class.
        break;
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
  }
  if (CProgress* p = Of(hdr))
    Handle(hdr, p, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

bool CtlProgressRectIsVertical(const float rect[4]) {
  ASSERTMSG(MathRectIsValid(rect), "MathRectIsValid(rect)");
  return MathRectIsValid(rect) && (rect[3] - rect[1]) > (rect[2] - rect[0]);
}

void CtlProgressRotateRect(float rect[4]) {
  ASSERTMSG(CtlProgressRectIsVertical(rect), "CtlProgressRectIsVertical(*rect)");
  const float r[4] = {rect[1], -rect[2], rect[3], -rect[0]};
  std::copy(r, r + 4, rect);
}

void CtlProgressDrawQuads(u32 count, const HGrModel* models) {
  const GrRow r0 = {0, -1, 0, 0};
  const GrRow r1 = {1, 0, 0, 0};
  const GrRow r2 = {0, 0, 1, 0};
  for (u32 i = 0; i < count; ++i) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, r0, r1, r2);
    GrModelSetWorldTransform(models[i], 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
  }
}
