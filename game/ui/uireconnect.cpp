// The reconnect dialog.
#include "game/ui/uireconnect.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uicountdown.h"

// Named after the file: the library's files compile in batches.
namespace uireconnect_impl {

HFrameImageList s_imageList = nullptr;

constexpr u32 ART_ICONS = 144535;
constexpr u32 TEXT_YES = 25;
constexpr u32 TEXT_NO = 26;
constexpr s32 COUNTDOWN_SECONDS = 3;

class CReconnect : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { *info->styles |= FRAME_STYLE_MODAL; }

  void OnCreate(void* createParam) {
    const auto* params = static_cast<const UiReconnectParams*>(createParam);
    ASSERTMSG(params, "msg.createParam");
    FrameAddClass(m_frameId, &UiCtlDlgProc, 0);
    const std::u16string yes = TextEncode(TEXT_YES);
    const std::u16string no = TextEncode(TEXT_NO);
    FrameCreate(m_frameId, 0x224000, UI_RECONNECT_YES, &UiCtlBtnProc,
                const_cast<char16_t*>(yes.c_str()), u"BtnYes");
    FrameCreate(m_frameId, 0x222000, UI_RECONNECT_NO, &UiCtlBtnProc,
                const_cast<char16_t*>(no.c_str()), u"BtnNo");
    const char16_t* text = params && params->text ? params->text : u"";
    FrameCreate(m_frameId, 0x20000, UI_RECONNECT_MESSAGE, &CtlTextMlProc,
                const_cast<char16_t*>(text), u"TxtMessage");
    CtlImageListCell icon = {s_imageList, 1};
    FrameCreate(m_frameId, 0, UI_RECONNECT_ICON, &CtlImageListProc, s_imageList ? &icon : nullptr,
                u"ImgIcon");
    if (params && params->countdown) {
      UiCountdownSet(&m_countdown, -COUNTDOWN_SECONDS);
      FrameEnable(FrameGetChild(m_frameId, UI_RECONNECT_YES), false);
      const std::u16string shown = UiCountdownFormat(&m_countdown);
      FrameCreate(m_frameId, 0x28000, UI_RECONNECT_TIMER, &CtlTextProc,
                  const_cast<char16_t*>(shown.c_str()), u"TxtTimer");
      FrameRegisterMessage(m_frameId, FRAME_MSG_TICK);
    }
    FrameSetForm(m_frameId, u"DlgReconnect");
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_TICK:
        Tick(static_cast<const FrameTickMsg*>(msg));
        break;
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTLBTN_NOTIFY_CLICK &&
            (n->childId == UI_RECONNECT_YES || n->childId == UI_RECONNECT_NO)) {
          FrameNotify(m_frameId, n->childId == UI_RECONNECT_YES ? 6 : 7, 0, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const auto* layout = static_cast<const FrameLayoutMsg*>(msg);
        u32 result = FrameCallBaseProc(hdr, msg, param);
        if (layout && m_layout.m_nodes.Count()) {
          const float rect[4] = {0, 0, layout->width, layout->height};
          CLayoutArrange(&m_layout, rect);
        }
        return result;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m_layout.m_nodes.Count()) {
          float avail[2] = {m->availWidth, m->availHeight};
          float size[2];
          CLayoutMeasure(size, &m_layout, avail);
          if (size[0] != 0 || size[1] != 0) {
            m->outDims[0] = size[0];
            m->outDims[1] = size[1];
          }
        }
        break;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Tick(const FrameTickMsg* tick) {
    if (!tick)
      return;
    bool changed = false;
    UiCountdownAdvance(&m_countdown, tick->smoothed, &changed);
    if (UiCountdownGetSeconds(&m_countdown) >= 0) {
      if (u32 timer = FrameGetChild(m_frameId, UI_RECONNECT_TIMER))
        FrameDestroy(timer);
      FrameEnable(FrameGetChild(m_frameId, UI_RECONNECT_YES), true);
      FrameUnregisterMessage(m_frameId, FRAME_MSG_TICK);
    } else if (changed) {
      if (u32 timer = FrameGetChild(m_frameId, UI_RECONNECT_TIMER))
        CtlTextSetCodedText(timer, UiCountdownFormat(&m_countdown));
    }
  }

  UiCountdown m_countdown;
};

}  // namespace uireconnect_impl

u32 UiReconnectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uireconnect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_imageList, "!s_imageList");
      if (!s_imageList) {
        char16_t art[3];
        FileIdToName(ART_ICONS, art);
        s_imageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{64, 64},
                                           Coord2u{256, 64}, art, 3);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_imageList);
      s_imageList = nullptr;
      return 0;
  }
  return CtlInstanceProc<CReconnect>(hdr, msg, param);
}
