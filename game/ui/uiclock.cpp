// The clock (uiclock.h).
#include "game/ui/uiclock.h"

#include "base/os/ostime.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/uimsg/uimsg.h"

namespace uiclock_impl {

constexpr u32 TIMER_TICK = 0;
constexpr u32 TEXT_STYLES = 0xA4000;
constexpr u32 TEXT_STYLE = 11;
constexpr u32 TEXT_FLAGS = 24;
constexpr u32 PLACE_FLAGS = 0x62;

UiClockModeProc s_modeProc = nullptr;

u32 Mode() {
  return s_modeProc ? s_modeProc() : PrefGetValue(UI_CLOCK_PREF_MODE);
}

class CClock : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    if (const u32 text =
            FrameCreate(m_frameId, TEXT_STYLES, UI_CLOCK_CHILD_TEXT, &CtlTextProc, nullptr, nullptr)) {
      FrameSetTextStyle(text, TEXT_STYLE);
      FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
    }
    FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
    FrameRegisterMessage(m_frameId, UI_MSG_PREF_VALUE_CHANGED);
    FrameSetTimer(m_frameId, TIMER_TICK, UI_CLOCK_PERIOD_SECONDS);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_TIMER:
        Show();
        break;
      case FRAME_MSG_LAYOUT:
        if (const u32 text = FrameGetChild(m_frameId, UI_CLOCK_CHILD_TEXT); text && msg) {
          const auto* l = static_cast<const FrameLayoutMsg*>(msg);
          float rect[4] = {l->frameRect[0], l->frameRect[1], l->frameRect[2], l->frameRect[3]};
          FrameMarginsParams p = {};
          FrameMarginsPlaceChild(text, PLACE_FLAGS, rect, &p);
        }
        break;
      case FRAME_MSG_MEASURE: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = m->availHeight;
        }
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Show() {
    FrameSetTimer(m_frameId, TIMER_TICK, UI_CLOCK_PERIOD_SECONDS);
    u32 flags = OsGetTimeFormatFlags();
    u64 time = 0;
    bool shown = true;
    switch (Mode()) {
      case UI_CLOCK_MODE_LOCAL:
        time = TimeGetFileTime();
        break;
      case UI_CLOCK_MODE_SERVER:
        time = MissionCliGetServerTime();
        flags |= CONST_TIME_UTC;
        break;
      default:
        shown = false;
        break;
    }
    const u32 text = FrameGetChild(m_frameId, UI_CLOCK_CHILD_TEXT);
    if (!text)
      return;
    FrameShow(text, shown);
    CtlTextSetCodedText(text, ConstTimeFormatClock(time, flags));
  }
};

}  // namespace uiclock_impl

u32 StClockProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_PREF_VALUE_CHANGED) {
    const auto* change = static_cast<const UiMsgPref*>(msg);
    if (change && change->pref == UI_CLOCK_PREF_MODE) {
      FrameKillTimer(hdr->frameId, uiclock_impl::TIMER_TICK);
      FrameSetTimer(hdr->frameId, uiclock_impl::TIMER_TICK, 0);
    }
    return 0;
  }
  return CtlInstanceProc<uiclock_impl::CClock>(hdr, msg, param);
}

void UiClockSetModeProc(UiClockModeProc proc) {
  uiclock_impl::s_modeProc = proc;
}
