// The login dialog and the page container that hosts the login control.
#include "game/ui/account/actdlglogin.h"

#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/rtl/path.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/frametext.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "game/friend/friend.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uiapi.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "net/cli/netcli.h"
#include "net/diag/diag.h"
#include "net/diag/diagwin.h"
#include "net/gamelib/gmname.h"
#include "platform/sys/crash.h"
#include "platform/window/window.h"

// Named after the file: the library's files compile in batches.
namespace actdlglogin_impl {

const DiagSettings* s_diagSettings = nullptr;

// Every sound fades out, then the diagnostics take the network in their own
// modal window and write their log into the user-data folder.
void RunNetworkDiagnostics() {
  SndStopAll(100);
  char16_t folder[MAX_PATH] = {};
  InstallGetUserDataPath(folder, MAX_PATH);
  PathCreateDirectory(folder, 1);
  char16_t logPath[MAX_PATH] = {};
  PathCombine(logPath, folder, DiagGetLogFileName(), MAX_PATH);
  const DiagSettings defaults;
  DiagRun(PathToSystemText(logPath), s_diagSettings ? *s_diagSettings : defaults, WinGetFocus());
}

constexpr u32 TEXT_LOGIN = 173;
constexpr u32 TEXT_CREATE = 174;
constexpr u32 TEXT_FORGOT = 177;
constexpr u32 TEXT_SUPPORT = 178;
constexpr u32 TEXT_NET_DIAG = 82770;
constexpr u32 TEXT_TERRITORY = 47364;
constexpr u32 TEXT_TERRITORIES[LOGIN_TERRITORIES] = {47369, 47368, 47759};
constexpr u32 LINK_COLOR = 0xFFFFEAB8;
constexpr u32 LINK_HOVER_COLOR = 0xFFFFF5DF;
constexpr u32 URL_FORGOT_PASSWORD = 11;
constexpr u32 URL_SUPPORT = 13;
constexpr u32 RESULT_SHOWN_AS_247 = 3039;
constexpr u32 RESULT_LOGOUT_FIRST = 8;
constexpr u32 LANGUAGE_CHINESE_SIMPLIFIED = 7;
constexpr s32 TERRITORY_CODES[LOGIN_TERRITORIES] = {7, 5, 6};

// The page container: its page (the login control, page 0) gets the login
// messages, and the page's own notifications reach the dialog.
class CLoginPage : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    // The container's own styles say whether the account is fixed and the
    // remember box left out.
    const u32 styles =
        FrameTestStyles(m_frameId, ACT_LOGIN_STYLE_ACCOUNT_FIXED | ACT_LOGIN_STYLE_NO_REMEMBER);
    FrameCreate(m_frameId, styles, 0, &ActCtlLoginProc, createParam, u"LoginPage");
    FrameSetForm(m_frameId, u"ActDlgLoginPage");
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId >= ACT_LOGIN_MSG_FIRST && hdr->msgId <= ACT_LOGIN_MSG_LAST) {
      const u32 page = FrameGetChild(m_frameId, 0);
      return page ? FrameSendMessage(page, hdr->msgId, msg, param) : 0;
    }
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == 0 && n->notifyId >= FRAME_NOTIFY_EX) {
        FrameNotify(m_frameId, n->notifyId, n->value, n->param);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
};

u32 LoginPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CLoginPage>(hdr, msg, param);
}

class CLoginDialog : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { *info->baseProc = &CtlDefDlgProc; }

  void OnCreate(void*) {
    m_emailStatus = 0;
    const ActLoginInitial initial = ActLoginGetInitial();
    const ActLoginStart start = {initial.email.c_str(), initial.character.c_str()};
    const u32 page = FrameCreate(m_frameId, 0, ACT_DLG_LOGIN_PAGE, &LoginPageProc,
                                 const_cast<ActLoginStart*>(&start), u"Login");
    FrameSetLayer(page, -1);
    const u32 login = FrameCreate(m_frameId, 0x224002, ACT_DLG_LOGIN_BTN_LOGIN, &UiCtlBtnProc,
                                  const_cast<char16_t*>(TextEncode(TEXT_LOGIN)), u"BtnLogin");
    FrameSetTextStyle(login, 1);
    Link(ACT_DLG_LOGIN_BTN_CREATE, TEXT_CREATE, u"BtnCreate", true);
    const u32 list = FrameCreate(m_frameId, 0, ACT_DLG_LOGIN_DRP_TERRITORY, &UiCtlDropListProc,
                                 nullptr, u"DrpTerritory");
    FrameSetLayer(list, 1);
    for (u32 i = 0; i < LOGIN_TERRITORIES; ++i) {
      const CtlDropListEntry entry = {TextEncode(TEXT_TERRITORIES[i]), i};
      FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&entry),
                       nullptr);
    }
    const float maxHeight = 100;
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_MAX_HEIGHT, const_cast<float*>(&maxHeight),
                     nullptr);
    const u32 label = FrameCreate(m_frameId, 0, ACT_DLG_LOGIN_TXT_TERRITORY, &CtlTextProc,
                                  const_cast<char16_t*>(TextEncode(TEXT_TERRITORY)),
                                  u"TxtTerritory");
    FrameSetLayer(label, 1);
    Link(ACT_DLG_LOGIN_BTN_FORGOT, TEXT_FORGOT, u"BtnForgot", false);
    Link(ACT_DLG_LOGIN_BTN_SUPPORT, TEXT_SUPPORT, u"UrlSupport", true);
    Link(ACT_DLG_LOGIN_BTN_NET_DIAG, TEXT_NET_DIAG, u"BtnNetDiag", false);
    UpdateTerritory(TextGetLanguage());
    FrameSetForm(m_frameId, u"ActDlgLogin");
    FrameRegisterMessage(m_frameId, FRAME_MSG_LANGUAGE);
    FrameEnable(Child(ACT_DLG_LOGIN_BTN_LOGIN), CanSubmit());
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_FOCUS:
        if (!Child(ACT_DLG_LOGIN_NET_WAIT) && FrameMsgValueOf(msg))
          Refocus();
        break;
      case FRAME_MSG_SHOW:
        if (!Child(ACT_DLG_LOGIN_NET_WAIT)) {
          if (FrameMsgValueOf(msg))
            Refocus();
          else
            ToPage(ACT_LOGIN_MSG_CLEAR_PASSWORD);
        }
        break;
      case FRAME_MSG_NOTIFY:
        OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        break;
      case FRAME_MSG_LANGUAGE: {
        const auto* language = static_cast<const FrameLanguageMsg*>(msg);
        UpdateTerritory(language ? language->language : TextGetLanguage());
        break;
      }
      case FRAME_MSG_SYSTEM_EVENT:
        OnSystemEvent(static_cast<const FrameSystemEventMsg*>(msg));
        break;
      case ACT_DLG_LOGIN_MSG_SUBMIT: {
        ActLoginCredentials credentials{};
        SysRegisterSecret(&credentials, sizeof(credentials));
        ToPage(ACT_LOGIN_MSG_READ, &credentials);
        Submit(credentials.account, static_cast<const char16_t*>(msg));
        ActLoginWipe(&credentials);
        SysUnregisterSecret(&credentials);
        return 0;
      }
      case ACT_DLG_LOGIN_MSG_CLEAR:
        ToPage(ACT_LOGIN_MSG_CLEAR);
        return 0;
      case ACT_DLG_LOGIN_MSG_CLEAR_PASSWORD:
        ToPage(ACT_LOGIN_MSG_CLEAR_PASSWORD);
        return 0;
      case ACT_DLG_LOGIN_MSG_READ:
        ToPage(ACT_LOGIN_MSG_READ, msg);
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 ToPage(u32 msgId, void* msg = nullptr) {
    const u32 page = Child(ACT_DLG_LOGIN_PAGE);
    return page ? FrameSendMessage(page, msgId, msg, nullptr) : 0;
  }
  bool CanSubmit() { return ToPage(ACT_LOGIN_MSG_CAN_SUBMIT) != 0; }

  // A text button with the links' colours (and the bullet before it).
  void Link(u32 id, u32 textId, const char16_t* name, bool bullet) {
    const u32 link = FrameCreate(m_frameId, 0, id, &CtlTextBtnProc,
                                 const_cast<char16_t*>(TextEncode(textId)), name);
    const u32 color = LINK_COLOR, hover = LINK_HOVER_COLOR;
    FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
    FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, const_cast<u32*>(&hover), nullptr);
    if (bullet)
      FrameAddClass(link, &UiArtBulletProc, 0);
  }

  void Refocus() {
    ToPage(ACT_LOGIN_MSG_FOCUS);
    FrameEnable(Child(ACT_DLG_LOGIN_BTN_LOGIN), CanSubmit());
  }

  void UpdateTerritory(u32 language) {
    u32 server = 0;
    const s32 serverTerritory = NetCliGetLoginServerStatus(&server) == 0 ? s32(server) : -1;
    const u32 i = ActLoginTerritoryFor(language, serverTerritory);
    ToPage(ACT_LOGIN_MSG_SET_TERRITORY, FrameMsgValue(i));
    const u32 list = Child(ACT_DLG_LOGIN_DRP_TERRITORY);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(i), nullptr);
    const bool shown = ActLoginTerritoryListShown(InstallGetTerritory(), language);
    FrameShow(list, shown);
    FrameShow(Child(ACT_DLG_LOGIN_TXT_TERRITORY), shown);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    if (!n || n->notifyId < FRAME_NOTIFY_EX)
      return;
    switch (n->childId) {
      case ACT_DLG_LOGIN_PAGE:
        if (n->notifyId == 6)
          FrameEnable(Child(ACT_DLG_LOGIN_BTN_LOGIN), n->value != 0);
        else
          FrameNotify(m_frameId, n->notifyId, n->value, n->param);
        return;
      case ACT_DLG_LOGIN_BTN_LOGIN:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          ActLoginCredentials credentials{};
          SysRegisterSecret(&credentials, sizeof(credentials));
          ToPage(ACT_LOGIN_MSG_READ, &credentials);
          Submit(credentials.account, credentials.password);
          ActLoginWipe(&credentials);
          SysUnregisterSecret(&credentials);
        }
        return;
      case ACT_DLG_LOGIN_BTN_CREATE:
        if (n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED)
          FrameNotify(m_frameId, ACT_DLG_LOGIN_NOTIFY_CREATE_ACCOUNT, 0, 0);
        return;
      case ACT_DLG_LOGIN_DRP_TERRITORY:
        if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION) {
          CtlDropListData data = {n->value, 0};
          FrameSendMessage(Child(ACT_DLG_LOGIN_DRP_TERRITORY), CTL_DROPLIST_MSG_GET_DATA, &data,
                           nullptr);
          if (data.data < LOGIN_TERRITORIES)
            ToPage(ACT_LOGIN_MSG_SET_TERRITORY, FrameMsgValue(data.data));
        }
        return;
      case ACT_DLG_LOGIN_BTN_FORGOT:
        if (n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED)
          UiLaunchUrlId(URL_FORGOT_PASSWORD);
        return;
      case ACT_DLG_LOGIN_BTN_SUPPORT:
        if (n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED)
          UiLaunchUrlId(URL_SUPPORT);
        return;
      case ACT_DLG_LOGIN_BTN_NET_DIAG:
        if (n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED)
          RunNetworkDiagnostics();
        return;
      case ACT_DLG_LOGIN_NET_WAIT:
        if (n->notifyId == 7) {
          NetCliCancel(1);
          FrameEnable(Child(ACT_DLG_LOGIN_NET_WAIT), false);
        }
        return;
      case ACT_DLG_LOGIN_MESSAGE:
        if (n->notifyId == 6) {
          if (const u32 dialog = Child(ACT_DLG_LOGIN_MESSAGE))
            FrameDestroy(dialog);
          Reenable();
        }
        return;
    }
  }

  void Submit(const char16_t* account, const char16_t* password) {
    FrameEnable(m_frameId, false);
    FrameEnable(Child(ACT_DLG_LOGIN_PAGE), false);
    char16_t copy[ACT_LOGIN_ACCOUNT_CHARS] = {};
    if (GmNameValidateString(copy, account ? account : u"", ACT_LOGIN_ACCOUNT_CHARS,
                             ACT_LOGIN_EMAIL_RULES) != NAME_RESULT_OK) {
      const u32 dialog = UiMessageDialogCreate(
          m_frameId, ACT_DLG_LOGIN_MESSAGE,
          TextEncodeParams(ACT_LOGIN_TEXT_BAD_EMAIL, TEXT_PARAM_STR1, TextLiteral(copy).c_str()),
          false, true);
      const float size[2] = {500, 500};
      if (dialog)
        FrameSetSize(dialog, size);
      return;
    }
    FrameCreate(m_frameId, 0, ACT_DLG_LOGIN_NET_WAIT, &DlgNetCancelProc, nullptr, nullptr);
    FrameRegisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    FriendShutdown();
    const char16_t* character = ParamGetString(PARAM_STRING_CHARACTER);
    NetCliLogin(account, password, character && character[0] ? character : nullptr);
  }

  void OnSystemEvent(const FrameSystemEventMsg* e) {
    if (!e)
      return;
    switch (e->type) {
      case NET_EVENT_EMAIL_STATUS:
        if (e->bytes >= 4)
          m_emailStatus = ByteGet32(static_cast<const u8*>(e->data));
        return;
      case NET_EVENT_SECONDARY_AUTH:
        FrameNotify(m_frameId, ACT_DLG_LOGIN_NOTIFY_SECURITY_CODE,
                    e->bytes >= 4 ? ByteGet32(static_cast<const u8*>(e->data)) : 0, 0);
        return;
      case NET_EVENT_CHOOSE_GAME_ACCOUNT:
        FrameNotify(m_frameId, ACT_DLG_LOGIN_NOTIFY_CHOOSE_ACCOUNT, 0, 0);
        return;
      case NET_EVENT_LOGIN: {
        // A record shorter than the result is no answer: the login failed.
        u8 result[NET_LOGIN_EVENT_BYTES] = {};
        if (e->data && e->bytes >= NET_LOGIN_EVENT_BYTES) {
          std::memcpy(result, e->data, sizeof(result));
        } else {
          LogPrintfAnsi(1, "Login result of %u bytes refused", e->bytes);
          BytePut32(result, NET_ERR_CONNECTION_LOST);
        }
        OnLoginResult(result);
        return;
      }
    }
  }

  void OnLoginResult(const u8* result) {
    if (const u32 wait = Child(ACT_DLG_LOGIN_NET_WAIT))
      FrameDestroy(wait);
    FrameUnregisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    const u32 code = ByteGet32(result);
    if (code)
      LogPrintfAnsi(0, "OnAccountLogin err=%u", code);
    if (code == 0) {
      if (PrefIsInitialized()) {
        char16_t email[NET_EMAIL_CHARS + 1] = {};
        std::memcpy(email, result + 4, NET_EMAIL_CHARS * 2);
        PrefSetString(ACT_PREF_STRING_EMAIL,
                      PrefGetFlag(ACT_PREF_FLAG_REMEMBER_EMAIL) ? email : u"");
        PrefSetString(ACT_PREF_STRING_CHARACTER, u"");
      }
      MissionCliResetChapterMasks();
      const ActLoginAccepted accepted = {result, m_emailStatus};
      FrameNotify(m_frameId, ACT_DLG_LOGIN_NOTIFY_ACCEPTED, 0,
                  reinterpret_cast<unsigned_ptr>(&accepted));
      return;
    }
    if (code == NET_ERR_CANCELLED) {
      Reenable();
      return;
    }
    if (code == RESULT_LOGOUT_FIRST)
      NetCliLogout();
    UiErrorReply reply;
    reply.code = code == RESULT_SHOWN_AS_247 ? 247 : code;
    reply.territory = s32(ByteGet32(result + 196));
    for (u32 i = 0; i < 2; ++i)
      reply.diagnostics[i] = s32(ByteGet32(result + 280 + 4 * i));
    if (code == RESULT_SHOWN_AS_247) {
      if (const u32 old = Child(ACT_DLG_LOGIN_ERROR_247))
        FrameDestroy(old);
      UiErrorDialogCreateForReply(m_frameId, ACT_DLG_LOGIN_ERROR_247, NET_EVENT_LOGIN, reply);
      Reenable();
    } else {
      if (const u32 old = Child(ACT_DLG_LOGIN_MESSAGE))
        FrameDestroy(old);
      UiErrorDialogCreateForReply(m_frameId, ACT_DLG_LOGIN_MESSAGE, NET_EVENT_LOGIN, reply);
    }
  }

  void Reenable() {
    FrameEnable(m_frameId, true);
    FrameEnable(Child(ACT_DLG_LOGIN_PAGE), true);
    FrameEnable(Child(ACT_DLG_LOGIN_BTN_LOGIN), CanSubmit());
    ASSERTMSG(Child(ACT_DLG_LOGIN_PAGE), "loginId");
    ToPage(ACT_LOGIN_MSG_CLEAR_PASSWORD);
    ToPage(ACT_LOGIN_MSG_FOCUS);
  }

  u32 m_emailStatus = 0;
};

}  // namespace actdlglogin_impl

u32 ActLoginTerritoryFor(u32 language, s32 serverTerritory) {
  using namespace actdlglogin_impl;
  s32 c = language == LANGUAGE_CHINESE_SIMPLIFIED ? 5 : serverTerritory;
  if (c != 5 && c != 6)
    c = 7;
  for (u32 i = 0; i < LOGIN_TERRITORIES; ++i)
    if (TERRITORY_CODES[i] == c)
      return i;
  return 0;
}

bool ActLoginTerritoryListShown(s32 installTerritory, u32 language) {
  using namespace actdlglogin_impl;
  return installTerritory == 5 || installTerritory == 6 || language == LANGUAGE_CHINESE_SIMPLIFIED;
}

u32 ActDlgLoginPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return actdlglogin_impl::LoginPageProc(hdr, msg, param);
}

u32 ActDlgLoginProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actdlglogin_impl;
  return CtlInstanceProc<CLoginDialog>(hdr, msg, param);
}

void ActDlgLoginSetDiagSettings(const DiagSettings* settings) {
  actdlglogin_impl::s_diagSettings = settings;
}
