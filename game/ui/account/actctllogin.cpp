// The login control and its account-name edit.
#include "game/ui/account/actctllogin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace actctllogin_impl {

constexpr u32 TEXT_ACCOUNT = 171;
constexpr u32 TEXT_PASSWORD = 172;
constexpr u32 TEXT_REMEMBER = 175;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 LABEL_TEXT_STYLE = 8;
constexpr u32 SUFFIX_STYLES = 0x20100;
constexpr u32 SUFFIX_COLOR = 0x60FFFFFF;
constexpr float SUFFIX_GAP = 4;

// Language numbers of the suffix rule.
constexpr u32 LANGUAGE_KOREAN = 1;
constexpr u32 LANGUAGE_CHINESE_TRADITIONAL = 6;
constexpr u32 LANGUAGE_JAPANESE = 8;

bool PrefFlag(u32 flag) {
  return PrefIsInitialized() && PrefGetFlag(flag) != 0;
}

std::u16string EditText(u32 edit, u32 chars) {
  if (!edit)
    return std::u16string();
  std::vector<char16_t> buffer(chars + 1, 0);
  CtlEditGetText(edit, chars + 1, buffer.data());
  std::u16string text(buffer.data());
  std::memset(buffer.data(), 0, buffer.size() * sizeof(char16_t));
  return text;
}

void WipeText(std::u16string* text) {
  volatile char16_t* p = text->data();
  for (size_t i = 0; i < text->size(); ++i)
    p[i] = 0;
  text->clear();
}

// ---- the account-name edit ----

class CAccountEdit : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    *info->baseProc = &UiCtlEditProc;
    *info->styles |= 0x400000;
  }

  void OnCreate(void*) {
    FrameSendMessage(m_frameId, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACT_LOGIN_ACCOUNT_CHARS),
                     nullptr);
    UpdateSuffix(false);
    FrameRegisterMessage(m_frameId, FRAME_MSG_LANGUAGE);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_LANGUAGE:
        UpdateSuffix(false);
        break;
      case CTL_EDIT_MSG_SET_TEXT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        UpdateSuffix(false);
        FrameInvalidateLayout(m_frameId);
        return result;
      }
      case ACT_ACCOUNT_MSG_GET_TEXT: {
        const u32 chars = FrameMsgValueOf(msg);
        auto* out = static_cast<char16_t*>(param);
        if (!out || !chars)
          return 0;
        CtlEditGetText(m_frameId, chars, out);
        if (const u32 label = FrameGetChild(m_frameId, ACT_ACCOUNT_SUFFIX))
          if (const char16_t* suffix = ActLoginSuffixText(u32(FrameGetData(label))))
            StrCat(out, suffix, chars);
        return 1;
      }
      case ACT_ACCOUNT_MSG_SET_TERRITORY: {
        const u32 territory = FrameMsgValueOf(msg);
        ASSERTMSG(territory < LOGIN_TERRITORIES, "territory < LOGIN_TERRITORIES");
        m_territory = territory;
        UpdateSuffix(true);
        return 0;
      }
      case FRAME_MSG_NOTIFY_SELF: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
          MarkInvalid();
          UpdateSuffix(false);
          FrameInvalidateLayout(m_frameId);
        }
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        PlaceSuffix(static_cast<const FrameLayoutMsg*>(msg));
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // Marks every character that no e-mail address can hold.
  void MarkInvalid() {
    const std::u16string text = EditText(m_frameId, ACT_LOGIN_ACCOUNT_CHARS);
    std::vector<u32> marks(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i) {
      ASSERTMSG(text[i], "*readPtr");
      char16_t c = text[i];
      if (c >= u'A' && c <= u'Z')
        c = char16_t(c - u'A' + u'a');
      marks[i] = GmNameCheck(c, NAME_EMAIL_BACKSLASH) ? 0 : 1;
    }
    const CtlEditMarks record = {u32(marks.size()), marks.data()};
    FrameSendMessage(m_frameId, CTL_EDIT_MSG_SET_MARKS, const_cast<CtlEditMarks*>(&record),
                     nullptr);
  }

  void UpdateSuffix(bool force) {
    const std::u16string text = EditText(m_frameId, ACT_LOGIN_ACCOUNT_CHARS);
    u32 label = FrameGetChild(m_frameId, ACT_ACCOUNT_SUFFIX);
    u32 server = 0;
    const u32 serverTerritory = NetCliGetLoginServerStatus(&server) == 0 ? server : ~0u;
    const u32 k = text.find(u'@') != std::u16string::npos
                      ? ACT_SUFFIX_NONE
                      : ActLoginSuffixIndex(m_territory, TextGetLanguage(), serverTerritory);
    if (k == ACT_SUFFIX_NONE) {
      if (label)
        FrameDestroy(label);
      return;
    }
    if (!label) {
      label = FrameCreate(m_frameId, SUFFIX_STYLES, ACT_ACCOUNT_SUFFIX, &CtlTextProc, nullptr,
                          nullptr);
      FrameSetData(label, ACT_SUFFIX_NONE);
      const u32 color = SUFFIX_COLOR;
      FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
      FrameSetMouseFlags(label, 0, ~0u);
    } else if (FrameGetData(label) == k && !force) {
      return;
    }
    CtlTextSetCodedText(label, TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1,
                                                ActLoginSuffixText(k)));
    FrameSetData(label, k);
    FrameInvalidateLayout(m_frameId);
  }

  // The suffix label sits right after the typed text.
  void PlaceSuffix(const FrameLayoutMsg* layout) {
    const u32 label = FrameGetChild(m_frameId, ACT_ACCOUNT_SUFFIX);
    if (!label || !layout)
      return;
    const std::u16string text = EditText(m_frameId, ACT_LOGIN_ACCOUNT_CHARS);
    float size[2] = {0, 0};
    const float room[4] = {0, 0, 100000, layout->height};
    if (!text.empty())
      FrameMeasureText(size, m_frameId, text.c_str(), u32(text.size()), room, 0x10,
                       FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    const float pos[2] = {size[0] + SUFFIX_GAP, 0};
    const float dims[2] = {std::max(layout->width - pos[0], 0.0f), layout->height};
    FrameSetRect(label, pos, dims);
  }

  u32 m_territory = ACT_LOGIN_TERRITORY_NONE;
};

// ---- the login control ----

class CLoginControl : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    ASSERTMSG(createParam, "msg.createParam");
    const auto* start = static_cast<const ActLoginStart*>(createParam);
    const char16_t* email = start && start->email && start->email[0] ? start->email : nullptr;
    const u32 styles = FrameTestStyles(m_frameId, ~0u);
    FrameSetMouseFlags(m_frameId, 0, ~0u);
    const u32 accountLabel = FrameCreate(m_frameId, 0x20000, ACT_LOGIN_TXT_ACCOUNT, &CtlTextProc,
                                         const_cast<char16_t*>(TextEncode(TEXT_ACCOUNT)),
                                         u"TxtAccount");
    FrameSetTextStyle(accountLabel, LABEL_TEXT_STYLE);
    const u32 account = FrameCreate(m_frameId, 0, ACT_LOGIN_EDIT_ACCOUNT, &ActCtlAccountEditProc,
                                    nullptr, u"EditAccount");
    if (styles & ACT_LOGIN_STYLE_ACCOUNT_FIXED)
      FrameEnable(account, false);
    if (email)
      CtlEditSetText(account, email);
    if (!(styles & ACT_LOGIN_STYLE_NO_REMEMBER)) {
      const u32 remember = FrameCreate(m_frameId, CTLBTN_STYLE_CHECKBOX, ACT_LOGIN_BTN_REMEMBER,
                                       &UiCtlBtnProc,
                                       const_cast<char16_t*>(TextEncode(TEXT_REMEMBER)),
                                       u"BtnRemember");
      if (PrefFlag(ACT_PREF_FLAG_REMEMBER_EMAIL))
        FrameSendMessage(remember, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
    }
    const u32 passwordLabel = FrameCreate(m_frameId, 0x20000, ACT_LOGIN_TXT_PASSWORD,
                                          &CtlTextProc,
                                          const_cast<char16_t*>(TextEncode(TEXT_PASSWORD)),
                                          u"TxtPassword");
    FrameSetTextStyle(passwordLabel, LABEL_TEXT_STYLE);
    const u32 password = FrameCreate(m_frameId, CTL_EDIT_STYLE_PASSWORD, ACT_LOGIN_EDIT_PASSWORD,
                                     &UiCtlEditProc, nullptr, u"EditPassword");
    FrameSendMessage(password, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACT_LOGIN_PASSWORD_CHARS),
                     nullptr);
    FrameSetFocus(email ? password : account);
    FrameSetForm(m_frameId, u"ActCtlLogin");
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case ACT_LOGIN_MSG_READ:
        Read(static_cast<ActLoginCredentials*>(msg));
        return 0;
      case ACT_LOGIN_MSG_CLEAR:
        CtlEditSetText(Child(ACT_LOGIN_EDIT_PASSWORD), u"");
        NotifyCanSubmit();
        CtlEditSetText(Child(ACT_LOGIN_EDIT_ACCOUNT), u"");
        FrameSetFocus(Child(ACT_LOGIN_EDIT_ACCOUNT));
        NotifyCanSubmit();
        return 0;
      case ACT_LOGIN_MSG_CLEAR_PASSWORD:
        CtlEditSetText(Child(ACT_LOGIN_EDIT_PASSWORD), u"");
        NotifyCanSubmit();
        return 0;
      case ACT_LOGIN_MSG_CAN_SUBMIT:
        return CanSubmit() ? 1 : 0;
      case ACT_LOGIN_MSG_FOCUS_ACCOUNT:
        FrameSetFocus(Child(ACT_LOGIN_EDIT_ACCOUNT));
        return 0;
      case ACT_LOGIN_MSG_FOCUS: {
        const u32 account = Child(ACT_LOGIN_EDIT_ACCOUNT);
        FrameSetFocus(CtlEditGetLength(account) || !FrameIsEnabled(account)
                          ? Child(ACT_LOGIN_EDIT_PASSWORD)
                          : account);
        return 0;
      }
      case ACT_LOGIN_MSG_SET_TERRITORY:
        FrameSendMessage(Child(ACT_LOGIN_EDIT_ACCOUNT), ACT_ACCOUNT_MSG_SET_TERRITORY, msg,
                         nullptr);
        return 0;
      case FRAME_MSG_NOTIFY:
        OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        break;
      case FRAME_MSG_ENABLE: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        const bool enable = FrameMsgValueOf(msg) != 0;
        const u32 account = Child(ACT_LOGIN_EDIT_ACCOUNT);
        FrameEnable(account, enable && !FrameTestStyles(m_frameId, ACT_LOGIN_STYLE_ACCOUNT_FIXED));
        FrameEnable(Child(ACT_LOGIN_EDIT_PASSWORD), enable);
        if (enable)
          FrameSetFocus(CtlEditGetLength(account) ? Child(ACT_LOGIN_EDIT_PASSWORD) : account);
        else if (FrameIsAncestor(m_frameId, FrameGetFocus()))
          FrameSetFocus(0);
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  bool CanSubmit() const {
    std::u16string account = EditText(Child(ACT_LOGIN_EDIT_ACCOUNT), ACT_LOGIN_ACCOUNT_CHARS);
    std::u16string password = EditText(Child(ACT_LOGIN_EDIT_PASSWORD), ACT_LOGIN_PASSWORD_CHARS);
    const bool can = ActLoginCanSubmit(account.c_str(), password.c_str());
    WipeText(&password);
    return can;
  }

  void NotifyCanSubmit() { FrameNotify(m_frameId, 6, CanSubmit() ? 1 : 0, 0); }

  void Read(ActLoginCredentials* out) {
    if (!out)
      return;
    ActLoginWipe(out);
    FrameSendMessage(Child(ACT_LOGIN_EDIT_ACCOUNT), ACT_ACCOUNT_MSG_GET_TEXT,
                     FrameMsgValue(ACT_LOGIN_ACCOUNT_CHARS), out->account);
    CtlEditGetText(Child(ACT_LOGIN_EDIT_PASSWORD), ACT_LOGIN_PASSWORD_CHARS, out->password);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return;
    if (n->childId == ACT_LOGIN_EDIT_ACCOUNT || n->childId == ACT_LOGIN_EDIT_PASSWORD) {
      if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
        NotifyCanSubmit();
      } else if (n->notifyId == CTL_EDIT_NOTIFY_TAB) {
        const u32 account = Child(ACT_LOGIN_EDIT_ACCOUNT);
        const u32 password = Child(ACT_LOGIN_EDIT_PASSWORD);
        const u32 focus = FrameGetFocus();
        if (focus == account)
          FrameSetFocus(password);
        else if (focus == password)
          FrameSetFocus(account);
      }
    } else if (n->childId == ACT_LOGIN_BTN_REMEMBER && PrefIsInitialized()) {
      if (n->notifyId == CTLBTN_NOTIFY_CHECKED)
        PrefSetFlag(ACT_PREF_FLAG_REMEMBER_EMAIL, 1);
      else if (n->notifyId == CTLBTN_NOTIFY_UNCHECKED)
        PrefSetFlag(ACT_PREF_FLAG_REMEMBER_EMAIL, 0);
    }
  }
};

}  // namespace actctllogin_impl

void ActLoginWipe(ActLoginCredentials* credentials) {
  volatile u8* p = reinterpret_cast<volatile u8*>(credentials);
  for (size_t i = 0; i < sizeof(*credentials); ++i)
    p[i] = 0;
}

u32 ActLoginSuffixIndex(u32 loginTerritory, u32 language, u32 serverTerritory) {
  using namespace actctllogin_impl;
  if (loginTerritory == 2)
    return 6;
  if (loginTerritory == 1)
    return 5;
  if (language == LANGUAGE_KOREAN)
    return 1;
  if (language == LANGUAGE_CHINESE_TRADITIONAL)
    return 3;
  if (language == LANGUAGE_JAPANESE)
    return 4;
  switch (serverTerritory) {
    case 1:
      return 1;
    case 3:
      return 3;
    case 4:
      return 4;
    default:
      return ACT_SUFFIX_NONE;
  }
}

const char16_t* ActLoginSuffixText(u32 index) {
  switch (index) {
    case 1:
      return u"@kr.vardenholm.example";
    case 3:
      return u"@tw.vardenholm.example";
    case 4:
      return u"@jp.vardenholm.example";
    case 5:
      return u"@cn.vardenholm.example";
    case 6:
      return u"@hk.vardenholm.example";
    default:
      return nullptr;
  }
}

bool ActLoginCanSubmit(const char16_t* account, const char16_t* password) {
  if (!account || !account[0])
    return false;
  return (password && password[0]) || StrChr(account, u'\\') != nullptr;
}

ActLoginInitial ActLoginGetInitial() {
  using namespace actctllogin_impl;
  ActLoginInitial initial;
  const bool remember = PrefFlag(ACT_PREF_FLAG_REMEMBER_EMAIL);
  const char16_t* email = ParamGetString(PARAM_STRING_EMAIL);
  if (email && email[0])
    initial.email = email;
  else if (remember && PrefGetString(ACT_PREF_STRING_EMAIL))
    initial.email = PrefGetString(ACT_PREF_STRING_EMAIL);
  const char16_t* character = ParamGetString(PARAM_STRING_CHARACTER);
  if (character && character[0])
    initial.character = character;
  else if (remember && PrefGetString(ACT_PREF_STRING_CHARACTER))
    initial.character = PrefGetString(ACT_PREF_STRING_CHARACTER);
  return initial;
}

u32 ActCtlLoginProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actctllogin_impl;
  return CtlInstanceProc<CLoginControl>(hdr, msg, param);
}

u32 ActCtlAccountEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actctllogin_impl;
  return CtlInstanceProc<CAccountEdit>(hdr, msg, param);
}
