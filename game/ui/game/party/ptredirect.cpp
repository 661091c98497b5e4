// The redirect panel (see ptredirect.h).
#include "game/ui/game/party/ptredirect.h"

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 BUTTON_STYLES = 0x220000;
constexpr u32 TEXT_STYLES = 0x24000;
constexpr u32 TEXT_LEADER = 1224;
constexpr u32 TEXT_MEMBER = 1225;
constexpr u32 TEXT_GO_ON = 1226;

void Update(u32 frame) {
  const bool leads = PartyCliIsLeader();
  const std::u16string text = TextEncode(leads ? TEXT_LEADER : TEXT_MEMBER);
  FrameSendMessage(FrameGetChild(frame, PT_REDIRECT_CHILD_TEXT), CTLTEXT_MSG_SET_CODED_TEXT,
                   const_cast<char16_t*>(text.c_str()), nullptr);
  FrameShow(FrameGetChild(frame, PT_REDIRECT_CHILD_BUTTON), leads);
  FrameShow(frame, true);
}

}  // namespace

u32 PtRedirectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 button = FrameCreate(frame, BUTTON_STYLES, PT_REDIRECT_CHILD_BUTTON, &UiCtlBtnProc,
                                     nullptr, u"BtnRedirect");
      const std::u16string label = TextEncode(TEXT_GO_ON);
      FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                       nullptr);
      FrameCreate(frame, TEXT_STYLES, PT_REDIRECT_CHILD_TEXT, &CtlTextProc,
                  const_cast<char16_t*>(u""), u"TxtRedirect");
      FrameSetForm(frame, u"PtRedirect");
      FrameRegisterMessage(frame, UI_MSG_PARTY_LEADER);
      Update(frame);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case UI_MSG_PARTY_LEADER:
      Update(frame);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == PT_REDIRECT_CHILD_BUTTON && n->notifyId == CTLBTN_NOTIFY_CLICK &&
          FrameGetParent(n->frameId) == frame) {
        PartyCliRedirect();
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
