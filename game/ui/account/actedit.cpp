// The account editing wizard, its web notice page and the
// re-authentication dialog.
#include "game/ui/account/actedit.h"

#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/account/actcraddress.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actwizard.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/uiapi.h"
#include "game/ui/uibtncaption.h"
#include "game/ui/uierror.h"
#include "net/cli/netcli.h"
#include "platform/sys/crash.h"

// Named after the file: the library's files compile in batches.
namespace actedit_impl {

constexpr u32 URL_ACCOUNT_PAGE = 17;
constexpr u32 URL_VELLPORT = 34;
constexpr u32 WEB_NOTIFY_CLICKED = 70;
constexpr u32 WEB_NOTIFY_ASK = 71;

constexpr u32 Bits(std::initializer_list<u32> states) {
  u32 mask = 0;
  for (u32 s : states)
    mask |= 1u << s;
  return mask;
}
constexpr u32 MENU_STATES = Bits({15, 17, 18, 19, 20, 21});

const ActWizardRow ROWS[] = {
    {},
    {u"AccountEditWeb", &ActEditWebProc, Bits({4, 5, 6, 7, 8, 9, 10}), 0, 0, true, 0, 0},
    {u"Address", &ActCrAddressProc, Bits({2}), 0, ACT_WIZARD_FOCUS, true, 0, 0},
    {u"BottomBar", &ActWizardBottomBarProc, ACT_WIZARD_ALL_STATES, -1, 0, false, 0, 0},
    {},
    {},
    {},
    // Shown in the menus and the password reset, so the player can leave.
    {u"BtnCancel", &UiBtnCancelProc, MENU_STATES | Bits({13}), 1, 0, false, 0, 0},
    {u"BtnChange", &UiCtlBtnProc, Bits({2, 3, 11}), 1, ACT_WIZARD_ENABLE_IF_NEXT, false, 33, 0},
    {},
    {u"BtnNext", &UiBtnNextProc, Bits({14, 15, 17, 18, 19, 20, 21}), 1, ACT_WIZARD_ENABLE_IF_NEXT,
     false, 0, 0},
    {u"BtnPrev", &UiBtnPrevProc, 0, 1, ACT_WIZARD_SHOW_IF_PREVIOUS, false, 0, 0},
    {u"BtnReset", &UiCtlBtnProc, Bits({13}), 1, ACT_WIZARD_ENABLE_IF_NEXT, false, 31, 0},
    {u"TopBarText", &CrStateTitleProc, ACT_WIZARD_ALL_STATES, 1, 0, false, 0, 0},
    {u"Email", &ActEditWebProc, Bits({11}), 1, ACT_WIZARD_FOCUS, true, 0, 0},
    {u"Password", &ActEditWebProc, Bits({3}), 1, ACT_WIZARD_FOCUS, true, 0, 0},
    {u"PasswordReset", &ActEditWebProc, Bits({13, 14}), 0, ACT_WIZARD_FOCUS, true, 0, 0},
    {u"TypeExplainText", &CtlTextProc, Bits({15, 17, 18, 19, 20, 21}), -1, 0, true, 136, 0},
    {u"TypeAccountNameBtn", &UiCtlBtnProc, Bits({15, 17}), 0, 0, false, 137, 0x40000},
    {},
    {u"TypePasswordBtn", &UiCtlBtnProc, MENU_STATES, 0, 0, false, 140, 0},
    {u"TypeAddressBtn", &UiCtlBtnProc, MENU_STATES, 0, 0, false, 138, 0},
    {u"Border", &UiCtlPanelProc, 0, 0, 0, false, 0, 0},
    {u"VellportExplain", &CtlTextMlProc, MENU_STATES, 1, 0, false, 41047, 0},
};
constexpr u32 ROW_COUNT = sizeof(ROWS) / sizeof(ROWS[0]);

ActWizardState LookOf(u32 state) {
  switch (state) {
    case 2: return {147, u"ActEdit-Base"};
    case 3: return {146, u"ActEdit-Base"};
    case 5:
    case 11: return {148, u"ActEdit-Base"};
    case 13:
    case 14: return {339, u"ActEdit-Base"};
    case 15:
    case 17: return {149, u"ActEdit-TypeDefault"};
    case 18: return {151, u"ActEdit-TypeTessmark"};
    case 19: return {150, u"ActEdit-TypeTessmark"};
    case 20: return {152, u"ActEdit-TypeTessmark"};
    case 21: return {153, u"ActEdit-TypeVellport"};
  }
  return {80, u"ActEdit-Base"};
}

bool IsMenu(u32 state) {
  return state < 32 && (MENU_STATES & (1u << state));
}

class CEditWizard : public CtlInstance {
 public:
  ~CEditWizard() override { UiInterfaceStateRelease(&m_state); }

  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    UiInterfaceStateInitEmpty(&m_state, ACT_EDIT_STATES);
    UiInterfaceStateSet(&m_state, ActEditStartState(FrameTestStyles(m_frameId, ~0u),
                                                    NetCliGetAccountFlags()));
    FrameRegisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    FrameRegisterMessage(m_frameId, FRAME_MSG_LANGUAGE);
    // The password reset's page has nothing to check: its button is usable.
    if (m_state.GetState() == ACT_EDIT_STATE_RESET)
      UiInterfaceStateSetNext(&m_state, 14);
    Show();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (msg)
          OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        return 0;
      case FRAME_MSG_LANGUAGE:
        Show();
        break;
      case ACT_EDIT_MSG_GET_STATE:
        if (param) {
          auto* out = static_cast<u32*>(param);
          out[0] = m_state.GetState();
          out[1] = m_state.GetNextState();
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Show() { ActWizardShowState(m_frameId, m_state, ROWS, ROW_COUNT, LookOf(m_state.GetState())); }

  void Choose(u32 choice) {
    const u32 state = m_state.GetState();
    if (!IsMenu(state))
      return;
    UiInterfaceStateSetNext(&m_state, ActEditMenuNext(state, choice));
    Show();
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case ACT_EDIT_TYPE_ACCOUNT_NAME:
      case ACT_EDIT_TYPE_PASSWORD:
      case ACT_EDIT_TYPE_ADDRESS:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Choose(n->childId == ACT_EDIT_TYPE_ACCOUNT_NAME ? 0
                 : n->childId == ACT_EDIT_TYPE_PASSWORD   ? 1
                                                          : 2);
        return;
      case ACT_EDIT_BTN_NEXT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          const u32 next = m_state.GetNextState();
          if (next >= 2 && next <= 11) {
            UiLaunchUrlId(URL_ACCOUNT_PAGE);
          } else if (m_state.ValidateState(next)) {
            UiInterfaceStateGoNext(&m_state);
            Show();
          }
        }
        return;
      case ACT_EDIT_BTN_PREV:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK &&
            m_state.ValidateState(UiInterfaceStateGetPrev(&m_state))) {
          UiInterfaceStateGoBack(&m_state);
          Show();
        }
        return;
      case ACT_EDIT_BTN_CHANGE:
      case ACT_EDIT_BTN_RESET:
        // The changes themselves are made on the account web page.
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          UiLaunchUrlId(URL_ACCOUNT_PAGE);
        return;
      case ACT_EDIT_BTN_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          ActWizardClose(m_frameId);
        return;
      case ACT_EDIT_VELLPORT_EXPLAIN:
        if (n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n->value == 1)
          UiLaunchUrlId(URL_VELLPORT);
        return;
      case ACT_EDIT_WEB:
      case ACT_EDIT_EMAIL:
      case ACT_EDIT_PASSWORD:
      case ACT_EDIT_PASSWORD_RESET:
        if (n->notifyId == WEB_NOTIFY_ASK && n->param) {
          *reinterpret_cast<u32*>(n->param) = m_state.GetState();
        } else if (n->notifyId == WEB_NOTIFY_CLICKED) {
          if (n->childId == ACT_EDIT_WEB)
            ActWizardClose(m_frameId);
          else
            UiLaunchUrlId(URL_ACCOUNT_PAGE);
        }
        return;
    }
  }

  UiInterfaceState m_state;
};

class CWebPage : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    Ask();
    const std::u16string title = TextEncode(97913);
    const u32 text = FrameCreate(m_frameId, 0x24000, 0, &CtlTextProc,
                                 const_cast<char16_t*>(title.c_str()), u"Title");
    FrameSetTextStyle(text, 8);
    FrameSetForm(m_frameId, u"ActEditWeb");
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_SHOW:
        if (FrameMsgValueOf(msg))
          Ask();
        break;
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->childId == 0 && (n->notifyId == 5 || n->notifyId == CTLBTN_NOTIFY_CLICK)) {
          FrameNotify(m_frameId, WEB_NOTIFY_CLICKED, 0, 0);
          return 0;
        }
        break;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Ask() {
    m_state = UI_STATE_NONE_INDEX;
    FrameNotify(m_frameId, WEB_NOTIFY_ASK, 0, reinterpret_cast<unsigned_ptr>(&m_state));
  }
  u32 m_state = UI_STATE_NONE_INDEX;
};

// ---- The re-authentication dialog ------------------------------------------

constexpr u32 TEXT_AUTH_TITLE = 343, TEXT_AUTH_LOGIN = 344, TEXT_AUTH_CANCEL = 345;
constexpr u32 RESULT_SHOWN_AS_247 = 3039;
constexpr u32 RESULT_LOGOUT_FIRST = 8;
constexpr u32 RESULT_FOCUS_PASSWORD = 11;

class CAuthDialog : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    *info->styles |= 0x30;
    *info->baseProc = &CtlDefDlgProc;
  }

  void OnCreate(void*) {
    const std::u16string title = TextEncode(TEXT_AUTH_TITLE);
    const u32 text = FrameCreate(m_frameId, 0, ACT_AUTH_TITLE, &CtlTextProc,
                                 const_cast<char16_t*>(title.c_str()), u"TxtTitle");
    FrameSetTextStyle(text, 1);
    char16_t email[NET_EMAIL_CHARS + 1] = {};
    NetCliGetEmail(email, NET_EMAIL_CHARS);
    char16_t character[NET_NAME_CHARS + 1] = {};
    if (const char16_t* second = CharCliPlayerGetSecondNameChecked(MissionCliGetPlayerId()))
      ChatCopyText(character, second, NET_NAME_CHARS + 1);
    if (!character[0] && PrefIsInitialized())
      if (const char16_t* stored = PrefGetString(ACT_PREF_STRING_CHARACTER))
        ChatCopyText(character, stored, NET_NAME_CHARS + 1);
    const ActLoginStart start = {email, character};
    FrameCreate(m_frameId, character[0] ? 0x7000 : 0x5000, ACT_AUTH_LOGIN, &ActDlgLoginPageProc,
                const_cast<ActLoginStart*>(&start), u"CtlLogin");
    Button(ACT_AUTH_BTN_LOGIN, 0x224002, TEXT_AUTH_LOGIN, u"BtnLogin");
    Button(ACT_AUTH_BTN_CANCEL, 0x222000, TEXT_AUTH_CANCEL, u"BtnCancel");
    FrameSetForm(m_frameId, u"ActDlgAuth");
    FrameEnable(Child(ACT_AUTH_BTN_LOGIN), Login(ACT_LOGIN_MSG_CAN_SUBMIT) != 0);
    Login(ACT_LOGIN_MSG_FOCUS);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (msg)
          OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        return 0;
      case FRAME_MSG_SYSTEM_EVENT: {
        const auto* e = static_cast<const FrameSystemEventMsg*>(msg);
        if (e && e->type == NET_EVENT_LOGIN)
          OnLoginResult(e);
        break;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 Login(u32 msgId, void* msg = nullptr) {
    const u32 login = Child(ACT_AUTH_LOGIN);
    return login ? FrameSendMessage(login, msgId, msg, nullptr) : 0;
  }

  void Button(u32 id, u32 styles, u32 textId, const char16_t* name) {
    const std::u16string text = TextEncode(textId);
    FrameCreate(m_frameId, styles, id, &UiCtlBtnProc, const_cast<char16_t*>(text.c_str()), name);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case ACT_AUTH_LOGIN:
        if (n->notifyId == 6)
          FrameEnable(Child(ACT_AUTH_BTN_LOGIN), n->value != 0);
        return;
      case ACT_AUTH_BTN_LOGIN:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Submit();
        return;
      case ACT_AUTH_BTN_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frameId, 7, 0, 0);
        return;
      case ACT_AUTH_NET_WAIT:
        if (n->notifyId == 7) {
          NetCliCancel(1);
          FrameEnable(Child(ACT_AUTH_NET_WAIT), false);
        }
        return;
      case ACT_AUTH_ERROR_FOCUS:
      case ACT_AUTH_ERROR_247:
      case ACT_AUTH_ERROR_ACCOUNT:
        if (n->notifyId == 6) {
          FrameEnable(m_frameId, true);
          if (n->childId == ACT_AUTH_ERROR_FOCUS)
            Login(ACT_LOGIN_MSG_FOCUS);
          else if (n->childId == ACT_AUTH_ERROR_ACCOUNT)
            Login(ACT_LOGIN_MSG_FOCUS_ACCOUNT);
        }
        return;
    }
  }

  void Submit() {
    ActLoginCredentials credentials{};
    SysRegisterSecret(&credentials, sizeof(credentials));
    Login(ACT_LOGIN_MSG_READ, &credentials);
    FrameCreate(m_frameId, 0, ACT_AUTH_NET_WAIT, &DlgNetCancelProc, nullptr, nullptr);
    FrameRegisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    FrameEnable(m_frameId, false);
    NetCliLogin(credentials.account, credentials.password, nullptr);
    ActLoginWipe(&credentials);
    SysUnregisterSecret(&credentials);
    Login(ACT_LOGIN_MSG_CLEAR_PASSWORD);
  }

  void OnLoginResult(const FrameSystemEventMsg* e) {
    if (const u32 wait = Child(ACT_AUTH_NET_WAIT))
      FrameDestroy(wait);
    FrameUnregisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    u32 code = NET_ERR_CONNECTION_LOST;  // a short record is no answer
    if (e->data && e->bytes >= NET_LOGIN_EVENT_BYTES)
      code = ByteGet32(static_cast<const u8*>(e->data));
    else
      LogPrintfAnsi(1, "Login result of %u bytes refused", e->bytes);
    if (code == 0) {
      MissionCliResetChapterMasks();
      FrameNotify(m_frameId, 6, 0, 0);
      return;
    }
    if (code == NET_ERR_CANCELLED) {
      FrameEnable(m_frameId, true);
      return;
    }
    if (code == RESULT_LOGOUT_FIRST)
      NetCliLogout();
    UiErrorReply reply;
    reply.code = code == RESULT_SHOWN_AS_247 ? 247 : code;
    const u32 id = code == RESULT_FOCUS_PASSWORD ? ACT_AUTH_ERROR_FOCUS
                   : code == RESULT_SHOWN_AS_247 ? ACT_AUTH_ERROR_247
                                                 : ACT_AUTH_ERROR_ACCOUNT;
    if (const u32 old = Child(id))
      FrameDestroy(old);
    UiErrorDialogCreateForReply(m_frameId, id, NET_EVENT_LOGIN, reply);
  }
};

}  // namespace actedit_impl

u32 ActEditStartState(u32 styles, u32 accountType) {
  if (styles & ACT_EDIT_STYLE_PASSWORD_RESET)
    return ACT_EDIT_STATE_RESET;
  switch (accountType) {
    case 4:
    case 13: return 19;
    case 8: return 21;
    case 9: return 18;
  }
  // Types 10 and 12 have no menu of their own: the default one.
  return ACT_EDIT_STATE_MENU;
}

u32 ActEditMenuNext(u32 state, u32 choice) {
  switch (choice) {
    case 0: return state == 17 ? 5 : 11;
    case 1: return state == 18 ? 7 : state == 19 ? 6 : state == 20 ? 9 : 3;
    default: return state == 18 ? 7 : state == 19 ? 6 : state == 20 ? 8 : state == 21 ? 10 : 2;
  }
}

u32 ActEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<actedit_impl::CEditWizard>(hdr, msg, param);
}

u32 ActEditWebProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<actedit_impl::CWebPage>(hdr, msg, param);
}

u32 ActDlgAuthProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<actedit_impl::CAuthDialog>(hdr, msg, param);
}
