#include "game/ui/game/controls/gmctlskprogress.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmtipskill.h"

// Named after the file: the library's files compile in batches.
namespace gmctlskprogress_impl {

constexpr u32 SKILL_COUNT = 3433;
constexpr u32 CHILD_STYLES = 0x100;
constexpr u32 GLOW_TIMER = 0;
constexpr u32 NOTIFY_MOUSE = 5;
constexpr u32 NOTIFY_RELAY_MOUSE = 7;
constexpr u32 NOTIFY_BAR = 6;
constexpr u32 SKIN_PLAIN = 0, SKIN_PULSE = 2, SKIN_FILLING = 3;

struct Glow {
  u32 art;
  float fadeIn, opacity, fadeOut;
  s32 layer;
};
const Glow GLOWS[4] = {{0, 0, 0, 0, 0},
                       {155927, 0.2f, 0.8f, 1.1f, 4},
                       {155929, 0.2f, 1.0f, 0.7f, 3},
                       {155931, 1.3f, 0.7f, 2.5f, 2}};

struct Progress {
  u32 frameId = 0;
  u32 skill = 0;
  bool lowerHalf = false;
  u32 styles = 0;
};

struct GlowObject {
  u32 frameId = 0;
  GmCtlSkProgressGlowCreate create = {};
  char16_t art[3] = {};
};

template <typename T>
T* ObjectOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

u32 Child(const Progress* p, u32 id) {
  return FrameGetChild(p->frameId, id);
}

void Pulse(Progress* p, u32 id) {
  if (p->styles & GM_CTL_SK_PROGRESS_STYLE_NO_ICON)
    return;
  if (const u32 old = Child(p, id))
    FrameDestroy(old);
  char16_t art[3];
  FileIdToName(GLOWS[id].art, art);
  GmCtlSkProgressGlowCreate create = {art, 16, 16, {8, 4, 8, 4}, GLOWS[id].fadeIn,
                                      GLOWS[id].opacity, GLOWS[id].fadeOut};
  if (const u32 glow =
          FrameCreate(p->frameId, CHILD_STYLES, id, &GmCtlSkProgressGlowProc, &create, nullptr))
    FrameSetLayer(glow, GLOWS[id].layer);
  FrameInvalidateLayout(p->frameId);
}

void Bar(const Progress* p, u32 msg, u32 value) {
  if (const u32 bar = Child(p, GM_CTL_SK_PROGRESS_CHILD_BAR))
    FrameSendMessage(bar, msg, FrameMsgValue(value), nullptr);
}

void SetRate(const Progress* p, float rate) {
  if (const u32 bar = Child(p, GM_CTL_SK_PROGRESS_CHILD_BAR))
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_RATE, &rate, nullptr);
}

void Create(Progress* p) {
  if (!(p->styles & GM_CTL_SK_PROGRESS_STYLE_NO_ICON)) {
    if (const u32 icon = FrameCreate(p->frameId, CHILD_STYLES, GM_CTL_SK_PROGRESS_CHILD_ICON,
                                     &GmCtlSkImageProc, nullptr, nullptr))
      FrameSetLayer(icon, 1);
  }
  if (const u32 bar = FrameCreate(p->frameId, CHILD_STYLES, GM_CTL_SK_PROGRESS_CHILD_BAR,
                                  &UiCtlProgressActionProc, nullptr, nullptr)) {
    FrameSetLayer(bar, 0);
    FrameSetMouseFlags(bar, 0, u32(-1));
    FrameSendMessage(bar, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(SKIN_FILLING), nullptr);
  }
}

void Layout(Progress* p, float w, float h) {
  const u32 bar = Child(p, GM_CTL_SK_PROGRESS_CHILD_BAR);
  const u32 icon = Child(p, GM_CTL_SK_PROGRESS_CHILD_ICON);
  float measured[2] = {0, 0};
  if (bar) {
    const float avail[2] = {w, h};
    FrameMeasure(measured, bar, avail);
  }
  const GmCtlSkProgressLayout l = GmCtlSkProgressArrange(w, h, measured[1], icon != 0, p->lowerHalf);
  auto place = [](u32 frame, const float r[4]) {
    if (!frame)
      return;
    const float pos[2] = {r[0], r[1]};
    const float size[2] = {r[2], r[3]};
    FrameSetRect(frame, pos, size);
  };
  place(icon, l.icon);
  place(bar, l.bar);
  place(Child(p, GM_CTL_SK_PROGRESS_CHILD_GLOW_ICON), l.icon);
  place(Child(p, GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR), l.bar);
  place(Child(p, GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR_LONG), l.bar);
  if (icon) {
    // The icon's tooltip beside the bar.
    const float offset[2] = {l.bar[0] - l.icon[0],
                             l.bar[1] - l.icon[1] + (p->lowerHalf ? l.bar[3] : 0)};
    FrameSetTooltipRect(icon, 3, p->lowerHalf ? 3 : 10, offset);
  }
}

}  // namespace gmctlskprogress_impl

GmCtlSkProgressLayout GmCtlSkProgressArrange(float w, float h, float barHeight, bool icon,
                                             bool lowerHalf) {
  GmCtlSkProgressLayout l = {};
  l.wide = h > 0 && w / h > 1.2f;
  const float s = icon ? std::min(w, h) : 0;
  l.icon[0] = 0;
  l.icon[1] = h - s;
  l.icon[2] = l.icon[3] = s;
  if (l.wide) {
    const float bh = std::min(barHeight, h);
    l.bar[0] = s;
    l.bar[1] = (h - bh) / 2;
    l.bar[2] = w - s;
    l.bar[3] = bh;
  } else {
    l.bar[0] = 0;
    l.bar[2] = s;
    l.bar[3] = barHeight;
    l.bar[1] = lowerHalf ? h : h - s - barHeight;
  }
  return l;
}

u32 GmCtlSkProgressProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskprogress_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (hdr->param && !*hdr->param) {
        auto* p = new Progress();
        p->frameId = hdr->frameId;
        p->styles = hdr->styles;
        *hdr->param = reinterpret_cast<unsigned_ptr>(p);
        Create(p);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete ObjectOf<Progress>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Progress* p = ObjectOf<Progress>(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PLACED: {
      float size[2] = {0, 0}, pos[2] = {0, 0}, parent[2] = {0, 0};
      u32 anchor = 0;
      FrameGetGeometry(p->frameId, pos, size, parent, &anchor);
      const float centre[2] = {size[0] / 2, size[1] / 2};
      float screenPoint[2] = {0, 0}, screen[2] = {0, 0};
      FrameConvertPoint(screenPoint, p->frameId, centre, 0);
      FrameGetScreenDims(screen);
      const bool lower = screenPoint[1] < screen[1] / 2;
      if (lower != p->lowerHalf) {
        p->lowerHalf = lower;
        FrameInvalidateLayout(p->frameId);
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      if (m)
        Layout(p, m->width, m->height);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n)
        break;
      if (n->notifyId == NOTIFY_MOUSE) {
        FrameNotify(p->frameId, NOTIFY_RELAY_MOUSE, n->value, n->param);
        return 0;
      }
      if (n->childId == GM_CTL_SK_PROGRESS_CHILD_BAR && n->notifyId == NOTIFY_BAR) {
        FrameNotify(p->frameId, NOTIFY_BAR, n->value, n->param);
        return 0;
      }
      break;
    }
    case GM_CTL_SK_PROGRESS_MSG_PULSE:
    case GM_CTL_SK_PROGRESS_MSG_PULSE_FULL:
      Pulse(p, GM_CTL_SK_PROGRESS_CHILD_GLOW_ICON);
      Bar(p, UI_CTL_PROGRESS_ACTION_MSG_SKIN, SKIN_PULSE);
      Bar(p, UI_CTL_PROGRESS_ACTION_MSG_PULSE_1, 0);
      if (hdr->msgId == GM_CTL_SK_PROGRESS_MSG_PULSE_FULL) {
        Bar(p, CTL_PROGRESS_MSG_SET_MAX, 1);
        Bar(p, CTL_PROGRESS_MSG_SET_CURRENT, 1);
      }
      return 0;
    case GM_CTL_SK_PROGRESS_MSG_DONE:
      SetRate(p, 0);
      Pulse(p, GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR);
      Pulse(p, GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR_LONG);
      Bar(p, UI_CTL_PROGRESS_ACTION_MSG_SKIN, SKIN_PLAIN);
      Bar(p, UI_CTL_PROGRESS_ACTION_MSG_PULSE_0, 0);
      return 0;
    case GM_CTL_SK_PROGRESS_MSG_GET_SKILL:
      ASSERTMSG(param, "skillId");
      if (param)
        *static_cast<u32*>(param) = p->skill;
      return 0;
    case GM_CTL_SK_PROGRESS_MSG_SET_SKILL: {
      u32 skill = FrameMsgValueOf(msg);
      if (skill >= SKILL_COUNT) {
        LogPrintfAnsi(2, "SkillProgress: skill %u is past the skill table; shown empty", skill);
        skill = 0;
      }
      if (skill == p->skill)
        return 0;
      p->skill = skill;
      if (const u32 icon = Child(p, GM_CTL_SK_PROGRESS_CHILD_ICON)) {
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
        // The skill tooltip over the level range (no agent).
        TipSkillMsgCreate tip = {skill, 0, 1, 0, 0};
        if (skill)
          FrameSetTooltip(icon, 0, &GmTipSkillProc, &tip, sizeof tip);
        else
          FrameClearTooltip(icon);
      }
      const ConstSkillData* d = skill ? ConstSkillGetData(skill) : nullptr;
      const char16_t* name = d ? TextEncode(d->name) : nullptr;
      if (const u32 bar = Child(p, GM_CTL_SK_PROGRESS_CHILD_BAR))
        FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<char16_t*>(name), nullptr);
      return 0;
    }
    case GM_CTL_SK_PROGRESS_MSG_SET_TIME: {
      const auto* seconds = static_cast<const float*>(msg);
      const float s = seconds && *seconds > 0 && std::isfinite(*seconds) ? *seconds : 0;
      Bar(p, CTL_PROGRESS_MSG_SET_MAX, u32(std::ceil(s * 1000)));
      Bar(p, CTL_PROGRESS_MSG_SET_CURRENT, 0);
      SetRate(p, 1000);
      Bar(p, UI_CTL_PROGRESS_ACTION_MSG_SKIN, SKIN_FILLING);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkProgressGlowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskprogress_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* create =
          msg ? static_cast<const GmCtlSkProgressGlowCreate*>(*static_cast<void* const*>(msg))
              : nullptr;
      ASSERTMSG(create, "msg.createParam");
      ASSERTMSG(!create || create->artworkStaticFilename, "createParam.artworkStaticFilename");
      if (!create || !create->artworkStaticFilename || !hdr->param || *hdr->param)
        return FrameCallBaseProc(hdr, msg, param);
      auto* g = new GlowObject();
      g->frameId = hdr->frameId;
      g->create = *create;
      for (u32 i = 0; i < 2 && create->artworkStaticFilename[i]; ++i)
        g->art[i] = create->artworkStaticFilename[i];
      g->create.artworkStaticFilename = g->art;
      *hdr->param = reinterpret_cast<unsigned_ptr>(g);
      FrameSetMouseFlags(g->frameId, 0, u32(-1));
      // From fully transparent up to its opacity.
      FrameSetOpacity(g->frameId, 0);
      FrameFadeOpacity(g->frameId, 0, std::clamp(create->opacity, 0.0f, 1.0f),
                       std::max(create->fadeIn, 0.0f), 0);
      if (!std::isinf(create->fadeOut))
        FrameSetTimer(g->frameId, GLOW_TIMER, create->fadeIn);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete ObjectOf<GlowObject>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  GlowObject* g = ObjectOf<GlowObject>(hdr);
  if (!g)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_TIMER: {
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      if (timer && timer->timerId == GLOW_TIMER) {
        // It stays, transparent, until its window goes.
        FrameFadeOpacity(g->frameId, 0, 0, std::max(g->create.fadeOut, 0.0f),
                         FRAME_FADE_FROM_CURRENT);
        return 0;
      }
      break;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << 5)))
        FrameAddArtStretched(g->frameId, done->clientRect, g->create.insets, g->art,
                             Coord2u{g->create.artWidth, g->create.artHeight}, 7, 4, 5, nullptr);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
