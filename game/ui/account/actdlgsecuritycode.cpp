// The security-code dialog.
#include "game/ui/account/actdlgsecuritycode.h"

#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace actdlgsecuritycode_impl {

constexpr u32 TEXT_EXPLANATION_EMAIL = 99707;
constexpr u32 TEXT_EXPLANATION = 88922;
constexpr u32 TEXT_URL = 100278;
constexpr u32 TEXT_LABEL = 100276;
constexpr u32 TEXT_REMEMBER = 100277;
constexpr u32 TEXT_LOGIN = 173;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 URL_ACCOUNT = 10;
constexpr u32 URL_CHARS = 256;
constexpr u32 CODE_READ_CHARS = 15;
constexpr float BUTTON_WIDTH = 100;
constexpr float EDIT_WIDTH = 100;

class CSecurityCode : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { *info->baseProc = &CtlDefDlgProc; }

  void OnCreate(void* createParam) {
    const u32 kind = FrameMsgValueOf(createParam);
    const u32 frame = m_frameId;
    FrameCreate(frame, 0, ACT_SECURITY_CHILD_EXPLANATION, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(kind == ACT_SECURITY_KIND_EMAIL
                                                     ? TEXT_EXPLANATION_EMAIL
                                                     : TEXT_EXPLANATION)),
                nullptr);
    char url[URL_CHARS + 1] = {};
    UrlGet(URL_ACCOUNT, sizeof(url), url);
    char16_t wide[URL_CHARS + 1] = {};
    StrFromUtf8(wide, url, URL_CHARS + 1);
    FrameCreate(frame, 0, ACT_SECURITY_CHILD_URL, &CtlTextMlProc,
                const_cast<char16_t*>(
                    TextEncodeParams(TEXT_URL, TEXT_PARAM_STR1, TextLiteral(wide).c_str())),
                nullptr);
    FrameCreate(frame, 0, ACT_SECURITY_CHILD_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_LABEL)), nullptr);
    const u32 edit = FrameCreate(frame, 0xC00100, ACT_SECURITY_CHILD_EDIT, &UiCtlEditProc,
                                 nullptr, nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACT_SECURITY_CODE_CHARS + 1),
                     nullptr);
    const u32 remember = FrameCreate(frame, CTLBTN_STYLE_CHECKBOX, ACT_SECURITY_CHILD_REMEMBER,
                                     &UiCtlBtnProc,
                                     const_cast<char16_t*>(TextEncode(TEXT_REMEMBER)), nullptr);
    FrameSendMessage(remember, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
    FrameCreate(frame, 0x24100, ACT_SECURITY_CHILD_LOGIN, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_LOGIN)), nullptr);
    FrameCreate(frame, 0x22100, ACT_SECURITY_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), nullptr);
    FrameRegisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
    const float size[2] = {ACT_SECURITY_WIDTH, ACT_SECURITY_HEIGHT};
    FrameSetSize(frame, size);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (OnNotify(static_cast<const FrameNotifyRecord*>(msg)))
          return 0;
        break;
      case FRAME_MSG_SYSTEM_EVENT: {
        const auto* event = static_cast<const FrameSystemEventMsg*>(msg);
        if (event && event->type == NET_EVENT_LOGIN) {
          FrameNotify(m_frameId, ACT_SECURITY_NOTIFY_CLOSED, 0, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_MEASURE:
        return CtlMeasureFixed(msg, ACT_SECURITY_WIDTH, ACT_SECURITY_HEIGHT);
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  bool OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return false;
    switch (n->childId) {
      case ACT_SECURITY_CHILD_URL:
        if (n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n->value == 1) {
          UiLaunchUrlId(URL_ACCOUNT);
          return true;
        }
        return false;
      case ACT_SECURITY_CHILD_LOGIN: {
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        FrameEnable(Child(ACT_SECURITY_CHILD_LOGIN), false);
        char16_t code[CODE_READ_CHARS + 1] = {};
        CtlEditGetText(Child(ACT_SECURITY_CHILD_EDIT), CODE_READ_CHARS + 1, code);
        u32 remember = 0;
        FrameSendMessage(Child(ACT_SECURITY_CHILD_REMEMBER), CTLBTN_MSG_GET_CHECKED, nullptr,
                         &remember);
        NetCliSendSecondaryAuth(code, remember ? 1 : 0);
        volatile char16_t* wipe = code;
        for (u32 i = 0; i <= CODE_READ_CHARS; ++i)
          wipe[i] = 0;
        return true;
      }
      case ACT_SECURITY_CHILD_CANCEL:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        FrameEnable(Child(ACT_SECURITY_CHILD_CANCEL), false);
        FrameNotify(m_frameId, ACT_SECURITY_NOTIFY_CLOSED, 0, 0);
        return true;
    }
    return false;
  }

  // Centred on the screen; from the top the explanation, two lines of
  // space, the label, the edit, the check box; the buttons at the bottom
  // and the address text just above them.
  void Arrange(float width, float height) {
    float screen[2];
    FrameGetScreenDims(screen);
    const float pos[2] = {screen[0] / 2 - ACT_SECURITY_WIDTH / 2,
                          screen[1] / 2 - ACT_SECURITY_HEIGHT / 2};
    float current[2], size[2];
    FrameGetGeometry(m_frameId, current, size, nullptr, nullptr);
    if (current[0] != pos[0] || current[1] != pos[1])
      FrameSetPos(m_frameId, pos);
    const float l = FrameGetLineHeight(m_frameId);
    float margins[4] = {0, 0, width, height};
    const u32 top = FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_FILL_WIDTH |
                    FRAME_MARGINS_CONSUME_Y;
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_EXPLANATION), top, margins, nullptr);
    FrameMarginsApply(2 * l, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_LABEL), top, margins, nullptr);
    FrameMarginsApply(1, FRAME_MARGINS_TOP, margins);
    FrameMarginsParams edit = {FrameMarginsParams::INPUT_WIDTH, EDIT_WIDTH};
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_EDIT),
                           FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_Y,
                           margins, &edit);
    FrameMarginsApply(l / 2, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_REMEMBER),
                           FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_Y,
                           margins, nullptr);
    FrameMarginsParams button = {FrameMarginsParams::INPUT_WIDTH, BUTTON_WIDTH};
    float row[4] = {margins[0], margins[1], margins[2], margins[3]};
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_LOGIN),
                           FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_X,
                           row, &button);
    FrameMarginsApply(l / 2, FRAME_MARGINS_RIGHT, row);
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_CANCEL),
                           FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_X,
                           row, &button);
    margins[1] += button.outHeight + l / 2;
    if (margins[1] > margins[3])
      margins[1] = margins[3];
    FrameMarginsPlaceChild(Child(ACT_SECURITY_CHILD_URL),
                           FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT | FRAME_MARGINS_FILL_WIDTH |
                               FRAME_MARGINS_CONSUME_Y,
                           margins, nullptr);
  }
};

}  // namespace actdlgsecuritycode_impl

u32 ActDlgSecurityCodeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actdlgsecuritycode_impl;
  return CtlInstanceProc<CSecurityCode>(hdr, msg, param);
}
