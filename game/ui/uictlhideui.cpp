// The hide-UI box (uictlhideui.h).
#include "game/ui/uictlhideui.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uicountdown.h"

namespace uictlhideui_impl {

constexpr u32 INPUT_EVENTS[3] = {EVENT_MOUSE_MOVE, EVENT_BUTTON_DOWN, EVENT_KEY_DOWN};
constexpr u32 TEXT_LITERAL = 8;

class CHideUi;
CHideUi* s_instance = nullptr;

class CHideUi : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (!info)
      return;
    static std::u16string s_caption;
    s_caption = TextEncode(UI_HIDE_UI_CAPTION);
    *info->baseProc = &UiCtlBtnProc;
    *info->styles |= CTLBTN_STYLE_CHECKBOX;
    *info->baseParam = const_cast<char16_t*>(s_caption.c_str());
  }

  ~CHideUi() override {
    if (!m_shown)
      Show();
    Unregister();
    ASSERTMSG(s_instance == this, "s_instance == this");
    if (s_instance == this)
      s_instance = nullptr;
  }

  void OnCreate(void*) {
    if (s_instance && s_instance != this) {
      const u32 old = s_instance->m_frameId;
      FrameDestroy(old);
    }
    s_instance = this;
    CtlBtnSetCodedText(m_frameId, TextEncode(UI_HIDE_UI_CAPTION));
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY_SELF:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg)) {
          if (n->notifyId == CTLBTN_NOTIFY_CHECKED)
            Check();
          else if (n->notifyId == CTLBTN_NOTIFY_UNCHECKED)
            Uncheck();
        }
        break;
      case FRAME_MSG_TIMER: {
        const auto* t = static_cast<const FrameTimerMsg*>(msg);
        ASSERTMSG(t && t->timerId == UI_HIDE_UI_TIMER, "msg.code == TIMER_COUNTDOWN_DELAY");
        if (t && t->timerId == UI_HIDE_UI_TIMER && IsChecked()) {
          UiCountdownSet(&m_countdown, -UI_HIDE_UI_COUNTDOWN_SECONDS);
          m_counting = true;
          Caption();
          FrameRegisterMessage(m_frameId, FRAME_MSG_TICK);
        }
        return 0;
      }
      case FRAME_MSG_TICK:
        if (const auto* tick = static_cast<const FrameTickMsg*>(msg); tick && m_counting)
          OnTick(tick->smoothed);
        return 0;
      case UI_HIDE_UI_MSG_SET:
        if (FrameMsgValueOf(msg))
          StartWaiting();
        else
          Uncheck();
        break;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  // A mouse movement, button or key while checked.
  void OnInput() {
    StopCounting();
    if (!m_shown)
      Show();
    FrameKillTimer(m_frameId, UI_HIDE_UI_TIMER);
    FrameSetTimer(m_frameId, UI_HIDE_UI_TIMER, UI_HIDE_UI_DELAY_SECONDS);
  }

  bool m_shown = true;
  bool m_counting = false;

 private:
  bool IsChecked() const {
    u32 checked = 0;
    FrameSendMessage(m_frameId, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
    return checked != 0;
  }
  void Check() {
    StartWaiting();
  }
  void StartWaiting() {
    if (!m_registered) {
      for (u32 id : INPUT_EVENTS)
        EventRegisterHandler(id, &UiCtlHideUiOnInput);
      m_registered = true;
    }
    FrameSetTimer(m_frameId, UI_HIDE_UI_TIMER, UI_HIDE_UI_DELAY_SECONDS);
  }
  void Uncheck() {
    StopCounting();
    FrameKillTimer(m_frameId, UI_HIDE_UI_TIMER);
    Unregister();
  }
  void Unregister() {
    if (!m_registered)
      return;
    for (u32 id : INPUT_EVENTS)
      EventUnregisterHandler(id, &UiCtlHideUiOnInput);
    m_registered = false;
  }
  void StopCounting() {
    if (m_counting)
      FrameUnregisterMessage(m_frameId, FRAME_MSG_TICK);
    m_counting = false;
    CtlBtnSetCodedText(m_frameId, TextEncode(UI_HIDE_UI_CAPTION));
  }
  void OnTick(float seconds) {
    bool changed = false;
    UiCountdownAdvance(&m_countdown, seconds, &changed);
    if (UiCountdownGetSeconds(&m_countdown) >= 0) {
      StopCounting();
      if (m_shown) {
        m_shown = false;
        FrameShowInterface(false);
        FrameSetSysCursor(false);
      }
      return;
    }
    if (changed)
      Caption();
  }
  void Caption() {
    TextBuffer text;
    TextEncodeToBuffer(&text, UI_HIDE_UI_CAPTION);
    TextAppendToBufferParams(&text, TEXT_LITERAL, TEXT_PARAM_STR1, u" ");
    TextAppendToBufferParams(&text, TEXT_LITERAL, TEXT_PARAM_CODED1,
                             UiCountdownFormat(&m_countdown));
    CtlBtnSetCodedText(m_frameId, text.Ptr());
  }
  void Show() {
    m_shown = true;
    FrameShowInterface(true);
    FrameSetSysCursor(true);
  }

  UiCountdown m_countdown;
  bool m_registered = false;
};

}  // namespace uictlhideui_impl

u32 UiCtlHideUiProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<uictlhideui_impl::CHideUi>(hdr, msg, param);
}

void UiCtlHideUiOnInput(const EventHeader&, const void*) {
  using namespace uictlhideui_impl;
  ASSERTMSG(s_instance, "ptr");
  if (s_instance)
    s_instance->OnInput();
}

u32 UiCtlHideUiGetFrame() {
  return uictlhideui_impl::s_instance ? uictlhideui_impl::s_instance->m_frameId : 0;
}

bool UiCtlHideUiIsHiding() {
  return uictlhideui_impl::s_instance && !uictlhideui_impl::s_instance->m_shown;
}

bool UiCtlHideUiIsCounting() {
  return uictlhideui_impl::s_instance && uictlhideui_impl::s_instance->m_counting;
}
