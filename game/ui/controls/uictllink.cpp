// The framed button, the toggle and the hover-fade container (uictllink.h).
#include "game/ui/controls/uictllink.h"

#include <algorithm>
#include <vector>

#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"

namespace uictllink_impl {

constexpr u32 LOW_STYLE_BITS = 0xFFF;
constexpr u32 MOUSE_ENABLED = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
constexpr u32 MOUSE_ALL = 0xFFFFFFFF;
constexpr u32 CONTROL_MSG_FIRST = 70;
constexpr u32 NOTIFY_PASSED_FROM = 6;

void SetMouse(u32 frame, bool enabled) {
  FrameSetMouseFlags(frame, enabled ? MOUSE_ENABLED : 0, enabled ? MOUSE_ALL & ~MOUSE_ENABLED : MOUSE_ALL);
}

// ---- the framed button ----

void FramedCreate(const FrameMsgHeader* hdr, void* msg) {
  const u32 frame = hdr->frameId;
  void* caption = msg ? *static_cast<void**>(msg) : nullptr;
  const u32 button = FrameCreate(frame, (hdr->styles & ~LOW_STYLE_BITS) | UI_FRAMED_BTN_CHILD_STYLES,
                                 UI_FRAMED_BTN_CHILD, &UiCtlBtnProc, caption, nullptr);
  if (button)
    FrameSetClassFlags(button, &UiCtlBtnProc, UI_BTN_FLAG_SMALL, 0);
}

// ---- the toggle ----

class CToggle;
std::vector<CToggle*>& Toggles();

class CToggle : public UiCtlInstance {
 public:
  CToggle() { Toggles().push_back(this); }
  ~CToggle() { std::erase(Toggles(), this); }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    if (hdr->msgId < UI_TOGGLE_MSG_SET_HIGHLIGHT || hdr->msgId > UI_TOGGLE_MSG_SET_ON)
      return false;
    auto* self = hdr->param && *hdr->param ? UiCtlInstanceGetAs<CToggle>(hdr) : nullptr;
    if (!self)
      return false;
    const u32 value = FrameMsgValueOf(msg);
    *result = 0;
    switch (hdr->msgId) {
      case UI_TOGGLE_MSG_SET_HIGHLIGHT:
        self->SetFlag(UI_TOGGLE_FLAG_HIGHLIGHT, value != 0);
        break;
      case UI_TOGGLE_MSG_SET_IMAGE:
        if (value != self->m_image) {
          self->m_image = value;
          FrameClearContent(self->m_frame);
        } else {
          *result = value;
        }
        break;
      case UI_TOGGLE_MSG_SET_ON:
        self->SetFlag(UI_TOGGLE_FLAG_ON, value != 0);
        break;
    }
    return true;
  }

  void OnCreate(void* createParam) override {
    if (FrameTestStyles(m_frame, UI_TOGGLE_STYLE_PLAIN))
      FrameSetMouseFlags(m_frame, 0, MOUSE_ALL);
    const auto* holder = static_cast<void* const*>(createParam);
    const auto* word = holder ? static_cast<const unsigned_ptr*>(*holder) : nullptr;
    m_image = word ? u32(*word) : 0;
  }
  void OnMouseOver(void* msg) override {
    SetFlag(UI_TOGGLE_FLAG_HIGHLIGHT, FrameMsgValueOf(msg) != 0);
  }
  void OnMouseDown(void* msg) override {
    const auto* m = static_cast<const FrameMouseMsg*>(msg);
    if (!m || m->button != 0 || !m->over)
      return;
    m_flags ^= UI_TOGGLE_FLAG_ON;
    FrameClearContent(m_frame);
    FrameNotify(m_frame, (m_flags & UI_TOGGLE_FLAG_ON) ? UI_TOGGLE_NOTIFY_ON : UI_TOGGLE_NOTIFY_OFF,
                0, 0);
  }
  void OnPaintDone(void* msg) override {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (!paint)
      return;
    const bool on = (m_flags & UI_TOGGLE_FLAG_ON) != 0;
    const u32 frame = m_frame;
    if ((paint->invalidLayers & 1) && !FrameTestStyles(frame, UI_TOGGLE_STYLE_PLAIN))
      FrameSendContentMessage(frame, on ? UI_TOGGLE_PART_BACK_ON : UI_TOGGLE_PART_BACK_OFF, 0,
                              paint->frameRect, 0, nullptr);
    if (!FrameIsValid(frame))
      return;
    if (paint->invalidLayers & 2)
      FrameSendContentMessage(frame, on ? UI_TOGGLE_PART_IMAGE_ON : UI_TOGGLE_PART_IMAGE_OFF,
                              m_image, paint->frameRect, 1, nullptr);
    if (!FrameIsValid(frame))
      return;
    if ((paint->invalidLayers & 4) && !on &&
        ((m_flags & UI_TOGGLE_FLAG_HIGHLIGHT) || FrameIsMouseOver(frame)))
      FrameSendContentMessage(frame, UI_TOGGLE_PART_HOVER, 0, paint->frameRect, 2, nullptr);
  }
  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      const float side = std::min({m->availWidth, m->availHeight, UI_TOGGLE_MAX_SIDE});
      m->outDims[0] = side;
      m->outDims[1] = side;
    }
  }

  u32 m_flags = 0;
  u32 m_image = 0;

 private:
  void SetFlag(u32 flag, bool set) {
    const u32 flags = set ? (m_flags | flag) : (m_flags & ~flag);
    if (flags == m_flags)
      return;
    m_flags = flags;
    FrameClearContent(m_frame);
  }
};


std::vector<CToggle*>& Toggles() {
  static std::vector<CToggle*> s_toggles;
  return s_toggles;
}

// ---- the hover-fade container ----

class CHoverFade : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}
  void OnCreate(void*) {
    FrameSetOpacity(m_frameId, UI_HOVER_FADE_REST);
    FrameRegisterMessage(m_frameId, FRAME_MSG_HOVER);
  }
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_HOVER:
        if (const auto* h = static_cast<const FrameHoverMsg*>(msg)) {
          const bool now = Inside(h->newFrameId), before = Inside(h->oldFrameId);
          if (now && !before)
            FrameFadeOpacity(m_frameId, UI_HOVER_FADE_REST, 1.0f, UI_HOVER_FADE_SECONDS, 0);
          else if (before && !now)
            FrameFadeOpacity(m_frameId, 1.0f, UI_HOVER_FADE_REST, UI_HOVER_FADE_SECONDS, 0);
        }
        return 0;
      case FRAME_MSG_LAYOUT:
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          CLayoutArrange(&m_layout, l->frameRect);
        break;
      case FRAME_MSG_MEASURE: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          const float avail[2] = {m->availWidth, m->availHeight};
          float size[2] = {0, 0};
          CLayoutMeasure(size, &m_layout, avail);
          if (size[0] != 0 || size[1] != 0) {
            m->outDims[0] = size[0];
            m->outDims[1] = size[1];
          }
        }
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  bool Inside(u32 frame) const {
    return frame && (frame == m_frameId || FrameIsAncestor(m_frameId, frame));
  }
};

}  // namespace uictllink_impl

u32 UiCtlFramedBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictllink_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FramedCreate(hdr, msg);
      return result;
    }
    case FRAME_MSG_ENABLE: {
      const u32 frame = hdr->frameId;
      const bool enabled = FrameMsgValueOf(msg) != 0;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const u32 button = FrameGetChild(frame, UI_FRAMED_BTN_CHILD)) {
        FrameEnable(button, enabled);
        SetMouse(button, enabled);
      }
      SetMouse(frame, enabled);
      return result;
    }
    case FRAME_MSG_GET_BORDERS: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* borders = static_cast<float*>(param))
        for (int i = 0; i < 4; ++i)
          borders[i] -= UI_FRAMED_BTN_BORDER_INSET;
      return result;
    }
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (const u32 button = FrameGetChild(hdr->frameId, UI_FRAMED_BTN_CHILD); button && m &&
                                                                               m->outDims) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, button, avail);
      }
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == UI_FRAMED_BTN_CHILD && n->notifyId >= NOTIFY_PASSED_FROM) {
        FrameNotify(hdr->frameId, n->notifyId, n->value, n->param);
        return 0;
      }
      break;
    }
    default:
      if (hdr->msgId >= CONTROL_MSG_FIRST && hdr->msgId < 0x10000000) {
        const u32 button = FrameGetChild(hdr->frameId, UI_FRAMED_BTN_CHILD);
        return button ? FrameSendMessage(button, hdr->msgId, msg, param) : 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlToggleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<uictllink_impl::CToggle>(hdr, msg, param);
}

u32 UiCtlToggleGetFlags(u32 frame) {
  for (const uictllink_impl::CToggle* t : uictllink_impl::Toggles())
    if (t->m_frame == frame)
      return t->m_flags;
  return 0;
}

u32 UiCtlHoverFadeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<uictllink_impl::CHoverFade>(hdr, msg, param);
}
