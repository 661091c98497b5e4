// The account creation wizard and its sign-in page.
#include "game/ui/account/actcreate.h"

#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/mission/missioncli.h"
#include "game/ui/account/actcremail.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlgchooseacct.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actdlgsecuritycode.h"
#include "game/ui/account/actwizard.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/uibtncaption.h"
#include "game/ui/uierror.h"
#include "net/cli/netcli.h"
#include "platform/sys/crash.h"

// Named after the file: the library's files compile in batches.
namespace actcreate_impl {

constexpr u32 TEXT_CREATE = 447, TEXT_NEXT = 28, TEXT_MADE = 81;
constexpr u32 TEXT_SIGN_IN = 161, TEXT_NEW_LOGIN = 162, TEXT_HEADER = 160;
// The next link of the new-login page while its data are valid: a state of
// no page, only the Create button's switch.
constexpr u32 NEXT_MARKER = 3;
constexpr u32 NOTIFY_RESULT = 6;      // page -> wizard: signed in (1) or not (0)
constexpr u32 NOTIFY_CAN_SUBMIT = 7;  // page -> wizard: value
constexpr u32 NOTIFY_CHOICE = 8;      // page -> wizard: 0 sign in, 1 new login
constexpr u32 NOTIFY_ASK_STATE = 9;   // page -> wizard: param u32* out

constexpr u32 Bits(std::initializer_list<u32> states) {
  u32 mask = 0;
  for (u32 s : states)
    mask |= 1u << s;
  return mask;
}

const ActWizardRow ROWS[] = {
    {u"BottomBar", &ActWizardBottomBarProc, ACT_WIZARD_ALL_STATES, -1, 0, false, 0, 0},
    {},
    {},
    {},
    {u"Email", &ActCrEmailProc, Bits({2}), 0, ACT_WIZARD_FOCUS, true, 0, 0},
    {},
    {u"BtnCancel", &UiBtnCancelProc, Bits({1, 6}), 1, 0, false, 0, 0},
    {u"BtnCreate", &UiCtlBtnProc, Bits({2}), 1, ACT_WIZARD_ENABLE_IF_NEXT, false, TEXT_CREATE, 0},
    {u"Login", &ActCreateLoginPageProc, Bits({1, 6}), 0, 0, true, 0, 0},
    {u"BtnLogin", &UiCtlBtnProc, Bits({6}), 1, ACT_WIZARD_ENABLE_IF_NEXT, false, TEXT_NEXT, 0},
    {u"BtnNext", &UiBtnNextProc, Bits({1}), 1, ACT_WIZARD_ENABLE_IF_NEXT, false, 0, 0},
    {},
    {u"BtnPrev", &UiBtnPrevProc, Bits({2}), 1, 0, false, 0, 0},
    {u"TopBarText", &CrStateTitleProc, ACT_WIZARD_ALL_STATES, 1, 0, false, 0, 0},
};
constexpr u32 ROW_COUNT = sizeof(ROWS) / sizeof(ROWS[0]);

ActWizardState LookOf(u32 state) {
  return {state == ACT_CREATE_STATE_NEW_LOGIN ? 76u : 78u, u"ActCreate-Base"};
}

class CCreateWizard : public CtlInstance {
 public:
  ~CCreateWizard() override { UiInterfaceStateRelease(&m_state); }

  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam) {
      const s32 territory = *static_cast<const s32*>(createParam);
      m_territory = territory == -1 ? 0 : u32(territory);
    }
    UiInterfaceStateInit(&m_state, ACT_CREATE_STATES, ACT_CREATE_STATE_CHOOSE);
    FrameRegisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    FrameRegisterMessage(m_frameId, FRAME_MSG_LANGUAGE);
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
      case FRAME_MSG_SYSTEM_EVENT:
        OnSystemEvent(static_cast<const FrameSystemEventMsg*>(msg));
        break;
      case ACT_CREATE_MSG_GET_STATE:
        if (param)
          *static_cast<u32*>(param) = m_state.GetState();
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void Show() { ActWizardShowState(m_frameId, m_state, ROWS, ROW_COUNT, LookOf(m_state.GetState())); }

  void Close() {
    NetCliLogout();
    ActWizardClose(m_frameId);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case ACT_CREATE_LOGIN:
        OnLoginPage(n);
        return;
      case ACT_CREATE_EMAIL:
        if (n->notifyId == 6 || n->notifyId == 7) {
          UiInterfaceStateSetNextOf(&m_state, ACT_CREATE_STATE_NEW_LOGIN,
                                    n->notifyId == 6 ? NEXT_MARKER : UI_STATE_NONE_INDEX);
          if (m_state.GetState() == ACT_CREATE_STATE_NEW_LOGIN)
            Show();
        }
        return;
      case ACT_CREATE_BTN_NEXT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK && m_state.GetNextState() != UI_STATE_NONE_INDEX) {
          UiInterfaceStateGoNext(&m_state);
          Show();
        }
        return;
      case ACT_CREATE_BTN_PREV:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          UiInterfaceStateGoBack(&m_state);
          Show();
        }
        return;
      case ACT_CREATE_BTN_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Close();
        return;
      case ACT_CREATE_BTN_CREATE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          SubmitNewLogin();
        return;
      case ACT_CREATE_BTN_LOGIN:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          ActWizardEnableAll(m_frameId, ROW_COUNT, false);
          FrameSendMessage(Child(ACT_CREATE_LOGIN), ACT_CREATE_LOGIN_MSG_SUBMIT, nullptr, nullptr);
        }
        return;
      case ACT_CREATE_NET_WAIT:
        if (n->notifyId == 7) {
          NetCliCancel(1);
          FrameEnable(Child(ACT_CREATE_NET_WAIT), false);
        }
        return;
      case ACT_CREATE_MESSAGE:
        if (n->notifyId == 6)
          Close();
        return;
      case ACT_CREATE_ERROR:
        if (n->notifyId == 6) {
          ActWizardEnableAll(m_frameId, ROW_COUNT, true);
          Show();
        }
        return;
    }
  }

  void OnLoginPage(const FrameNotifyRecord* n) {
    switch (n->notifyId) {
      case NOTIFY_ASK_STATE:
        if (n->param)
          *reinterpret_cast<u32*>(n->param) = m_state.GetState();
        return;
      case NOTIFY_CHOICE:
        m_newLogin = n->value != 0;
        if (m_newLogin) {
          if (m_state.GetState() == ACT_CREATE_STATE_LOGIN)
            UiInterfaceStateJumpTo(&m_state, ACT_CREATE_STATE_CHOOSE);
          UiInterfaceStateSetNext(&m_state, ACT_CREATE_STATE_NEW_LOGIN);
        } else {
          UiInterfaceStateSetNext(&m_state, UI_STATE_NONE_INDEX);
          UiInterfaceStateJumpTo(&m_state, ACT_CREATE_STATE_LOGIN);
          SetCanSubmit(m_canSubmit);
        }
        Show();
        return;
      case NOTIFY_CAN_SUBMIT:
        m_canSubmit = n->value != 0;
        if (m_state.GetState() == ACT_CREATE_STATE_LOGIN) {
          SetCanSubmit(m_canSubmit);
          Show();
        }
        return;
      case NOTIFY_RESULT: {
        ASSERTMSG(m_state.GetState() == ACT_CREATE_STATE_LOGIN,
                  "m_state.GetState() == CREATE_STATE_LOGIN");
        ActWizardEnableAll(m_frameId, ROW_COUNT, true);
        Show();
        if (n->value) {
          const u32 home = NetCliGetHomeTerritory();
          m_territory = s32(home) == -1 ? 0 : home;
          // The account exists and the player proved it: nothing is left
          // to create here.
          Close();
        }
        return;
      }
    }
  }

  // The sign-in state's forward switch: its next link, while the login
  // control can submit.
  void SetCanSubmit(bool can) {
    UiInterfaceStateSetNextOf(&m_state, ACT_CREATE_STATE_LOGIN, can ? NEXT_MARKER : UI_STATE_NONE_INDEX);
  }

  void SubmitNewLogin() {
    ActWizardEnableAll(m_frameId, ROW_COUNT, false);
    if (const u32 old = Child(ACT_CREATE_NET_WAIT))
      FrameDestroy(old);
    FrameCreate(m_frameId, 0, ACT_CREATE_NET_WAIT, &DlgNetCancelProc, nullptr, nullptr);
    ActCrEmailCredentials credentials{};
    SysRegisterSecret(&credentials, sizeof(credentials));
    FrameSendMessage(Child(ACT_CREATE_EMAIL), ACT_CR_EMAIL_MSG_READ, &credentials, nullptr);
    NetCliCreateAccount(credentials.email, credentials.password);
    ActCrEmailWipe(&credentials);
    SysUnregisterSecret(&credentials);
  }

  void OnSystemEvent(const FrameSystemEventMsg* e) {
    if (!e || e->type != NET_EVENT_CREATE_ACCOUNT)
      return;
    if (const u32 wait = Child(ACT_CREATE_NET_WAIT))
      FrameDestroy(wait);
    u32 result = NET_ERR_CONNECTION_LOST;  // a short record is no answer
    if (e->data && e->bytes >= 4)
      result = ByteGet32(static_cast<const u8*>(e->data));
    else
      LogPrintfAnsi(1, "New login result of %u bytes refused", e->bytes);
    if (result == 0) {
      MissionCliResetChapterMasks();
      const std::u16string text = TextEncode(TEXT_MADE);
      UiMessageDialogCreate(m_frameId, ACT_CREATE_MESSAGE, text.c_str(), false, true);
    } else if (result == NET_ERR_CANCELLED) {
      ActWizardEnableAll(m_frameId, ROW_COUNT, true);
      Show();
    } else {
      UiErrorReply reply;
      reply.code = result;
      if (const u32 old = Child(ACT_CREATE_ERROR))
        FrameDestroy(old);
      UiErrorDialogCreateForReply(m_frameId, ACT_CREATE_ERROR, NET_EVENT_CREATE_ACCOUNT, reply);
    }
  }

  UiInterfaceState m_state;
  bool m_newLogin = false;
  bool m_canSubmit = false;
  u32 m_territory = 0;
};

// The sign-in page.
class CLoginPage : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    for (u32 id : {ACT_CREATE_LOGIN_BORDER_ADD, ACT_CREATE_LOGIN_BORDER_CREATE}) {
      const u32 border = FrameCreate(m_frameId, 0, id, &UiCtlPanelProc, nullptr,
                                     id == ACT_CREATE_LOGIN_BORDER_ADD ? u"BorderAdd" : u"BorderCreate");
      FrameSetMouseFlags(border, 0, ~0u);
      FrameSetLayer(border, -1);
    }
    Button(ACT_CREATE_LOGIN_BTN_ADD, TEXT_SIGN_IN, u"BtnAdd");
    Button(ACT_CREATE_LOGIN_BTN_CREATE, TEXT_NEW_LOGIN, u"BtnCreate");
    const std::u16string header = TextEncode(TEXT_HEADER);
    const u32 text = FrameCreate(m_frameId, 0, ACT_CREATE_LOGIN_HEADER, &CtlTextProc,
                                 const_cast<char16_t*>(header.c_str()), u"Header");
    FrameSetTextStyle(text, 8);
    const ActLoginInitial initial = ActLoginGetInitial();
    const ActLoginStart start = {initial.email.c_str(), initial.character.c_str()};
    const u32 auth = FrameCreate(m_frameId, 0xC000, ACT_CREATE_LOGIN_AUTH, &ActDlgLoginPageProc,
                                 const_cast<ActLoginStart*>(&start), u"Auth");
    FrameEnable(auth, false);
    FrameSetForm(m_frameId, u"ActCreate-CreateLogin");
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (msg)
          OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        return 0;
      case FRAME_MSG_SYSTEM_EVENT:
        if (WizardState() == ACT_CREATE_STATE_LOGIN)
          OnSystemEvent(static_cast<const FrameSystemEventMsg*>(msg));
        break;
      case ACT_CREATE_LOGIN_MSG_CLEAR_PASSWORD:
        Auth(ACT_LOGIN_MSG_CLEAR_PASSWORD);
        return 0;
      case ACT_CREATE_LOGIN_MSG_SUBMIT:
        Submit();
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 Auth(u32 msgId, void* msg = nullptr) {
    const u32 auth = Child(ACT_CREATE_LOGIN_AUTH);
    return auth ? FrameSendMessage(auth, msgId, msg, nullptr) : 0;
  }
  u32 WizardState() {
    u32 state = UI_STATE_NONE_INDEX;
    FrameNotify(m_frameId, NOTIFY_ASK_STATE, 0, reinterpret_cast<unsigned_ptr>(&state));
    return state;
  }

  void Button(u32 id, u32 textId, const char16_t* name) {
    const std::u16string text = TextEncode(textId);
    FrameCreate(m_frameId, 0x40000, id, &UiCtlBtnProc, const_cast<char16_t*>(text.c_str()), name);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case ACT_CREATE_LOGIN_BTN_ADD:
      case ACT_CREATE_LOGIN_BTN_CREATE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          const bool newLogin = n->childId == ACT_CREATE_LOGIN_BTN_CREATE;
          FrameEnable(Child(ACT_CREATE_LOGIN_AUTH), !newLogin);
          if (!newLogin)
            Auth(ACT_LOGIN_MSG_FOCUS);
          FrameNotify(m_frameId, NOTIFY_CHOICE, newLogin ? 1 : 0, 0);
        }
        return;
      case ACT_CREATE_LOGIN_AUTH:
        if (n->notifyId == 6)
          FrameNotify(m_frameId, NOTIFY_CAN_SUBMIT, n->value, 0);
        return;
      case ACT_CREATE_LOGIN_NET_WAIT:
        if (n->notifyId == 7) {
          NetCliCancel(1);
          FrameEnable(Child(ACT_CREATE_LOGIN_NET_WAIT), false);
        }
        return;
      case ACT_CREATE_LOGIN_ERROR_14:
      case ACT_CREATE_LOGIN_ERROR:
        if (n->notifyId == 6)
          Auth(n->childId == ACT_CREATE_LOGIN_ERROR_14 ? ACT_LOGIN_MSG_FOCUS
                                                       : ACT_LOGIN_MSG_FOCUS_ACCOUNT);
        return;
      case ACT_CREATE_LOGIN_CHOOSE_ACCOUNT:
        if (n->notifyId == 6 && n->param) {
          NetCliChooseGameAccount(reinterpret_cast<const char16_t*>(n->param));
          Wait();
        } else if (n->notifyId == 7) {
          NetCliCancel(1);
        }
        if (const u32 dialog = Child(ACT_CREATE_LOGIN_CHOOSE_ACCOUNT))
          FrameDestroy(dialog);
        return;
      case ACT_CREATE_LOGIN_SECURITY_CODE:
        if (n->notifyId == 6)
          if (const u32 dialog = Child(ACT_CREATE_LOGIN_SECURITY_CODE))
            FrameDestroy(dialog);
        return;
    }
  }

  void Wait() {
    if (const u32 old = Child(ACT_CREATE_LOGIN_NET_WAIT))
      FrameDestroy(old);
    FrameCreate(m_frameId, 0, ACT_CREATE_LOGIN_NET_WAIT, &DlgNetCancelProc, nullptr, nullptr);
  }

  void Submit() {
    ActLoginCredentials credentials{};
    SysRegisterSecret(&credentials, sizeof(credentials));
    Auth(ACT_LOGIN_MSG_READ, &credentials);
    Wait();
    FrameRegisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    NetCliLogin(credentials.account, credentials.password, nullptr);
    ActLoginWipe(&credentials);
    SysUnregisterSecret(&credentials);
  }

  void OnSystemEvent(const FrameSystemEventMsg* e) {
    if (!e)
      return;
    switch (e->type) {
      case NET_EVENT_SECONDARY_AUTH: {
        if (Child(ACT_CREATE_LOGIN_SECURITY_CODE))
          return;
        const u32 kind = e->data && e->bytes >= 4 ? ByteGet32(static_cast<const u8*>(e->data)) : 0;
        const u32 dialog = FrameCreate(m_frameId, 0, ACT_CREATE_LOGIN_SECURITY_CODE,
                                       &ActDlgSecurityCodeProc, FrameMsgValue(kind), nullptr);
        FrameAddClass(dialog, &UiCtlDlgProc, 0);
        return;
      }
      case NET_EVENT_CHOOSE_GAME_ACCOUNT:
        for (u32 id : {ACT_CREATE_LOGIN_NET_WAIT, ACT_CREATE_LOGIN_SECURITY_CODE})
          if (const u32 dialog = Child(id))
            FrameDestroy(dialog);
        if (!Child(ACT_CREATE_LOGIN_CHOOSE_ACCOUNT)) {
          const u32 dialog = FrameCreate(m_frameId, 0, ACT_CREATE_LOGIN_CHOOSE_ACCOUNT,
                                         &ActDlgChooseAcctProc, nullptr, nullptr);
          FrameAddClass(dialog, &UiCtlDlgProc, 0);
        }
        return;
      case NET_EVENT_LOGIN:
        OnLoginResult(e);
        return;
    }
  }

  void OnLoginResult(const FrameSystemEventMsg* e) {
    if (const u32 wait = Child(ACT_CREATE_LOGIN_NET_WAIT))
      FrameDestroy(wait);
    FrameUnregisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    u32 code = NET_ERR_CONNECTION_LOST;  // a record shorter than the result is no answer
    if (e->data && e->bytes >= NET_LOGIN_EVENT_BYTES)
      code = ByteGet32(static_cast<const u8*>(e->data));
    if (code == 0) {
      MissionCliResetChapterMasks();
      FrameNotify(m_frameId, NOTIFY_RESULT, 1, 0);
      return;
    }
    if (code != NET_ERR_CANCELLED) {
      UiErrorReply reply;
      reply.code = code;
      const u32 id = code == 11 ? ACT_CREATE_LOGIN_ERROR_14 : ACT_CREATE_LOGIN_ERROR;
      if (const u32 old = Child(id))
        FrameDestroy(old);
      UiErrorDialogCreateForReply(m_frameId, id, NET_EVENT_LOGIN, reply);
    }
    FrameNotify(m_frameId, NOTIFY_RESULT, 0, 0);
  }
};

}  // namespace actcreate_impl

u32 ActCreateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<actcreate_impl::CCreateWizard>(hdr, msg, param);
}

u32 ActCreateLoginPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<actcreate_impl::CLoginPage>(hdr, msg, param);
}
