// The new-login page.
#include "game/ui/account/actcremail.h"

#include <cstring>
#include <string_view>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/account/actwizard.h"
#include "game/ui/controls/uictlskin.h"
#include "net/gamelib/gmlogin.h"
#include "net/gamelib/gmname.h"
#include "platform/sys/crash.h"

// Named after the file: the library's files compile in batches.
namespace actcremail_impl {

constexpr u32 TEXT_EXPLAIN = 31429, TEXT_POLICY = 54, TEXT_AGE = 79267, TEXT_EMAIL = 55,
              TEXT_EMAIL_VERIFY = 56, TEXT_PASSWORD = 172, TEXT_PASSWORD_VERIFY = 57;
constexpr u32 TEXT_ERRORS[ACT_CR_EMAIL_CHECKS] = {52, 129, 297, 53};
constexpr u32 PASSWORD_MIN = 7;
constexpr u32 EDITS[ACT_CR_EMAIL_CHECKS] = {ACT_CR_EMAIL_EDIT, ACT_CR_EMAIL_VERIFY_EDIT,
                                            ACT_CR_PASSWORD_EDIT, ACT_CR_PASSWORD_VERIFY_EDIT};
const char16_t* const MARK_NAMES[ACT_CR_EMAIL_CHECKS] = {
    u"ErrorEmailImg", u"ErrorEmailVerifyImg", u"ErrorPasswordImg", u"ErrorPasswordVerifyImg"};
const char16_t* const ERROR_NAMES[ACT_CR_EMAIL_CHECKS] = {
    u"ErrorEmail", u"ErrorEmailVerify", u"ErrorPassword", u"ErrorPasswordVerify"};

HFrameImageList s_imageList = nullptr;

void Wipe(char16_t* buffer, u32 chars) {
  volatile char16_t* p = buffer;
  for (u32 i = 0; i < chars; ++i)
    p[i] = 0;
}

class CNewLoginPage : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    Text(ACT_CR_EMAIL_EXPLAIN, TEXT_EXPLAIN, u"EmailExplain", false);
    Text(ACT_CR_EMAIL_POLICY, TEXT_POLICY, u"EmailPolicyText", true);
    Text(ACT_CR_EMAIL_AGE, TEXT_AGE, u"EmailAgeText", true);
    Text(ACT_CR_EMAIL_LABEL, TEXT_EMAIL, u"EmailText", false);
    Edit(ACT_CR_EMAIL_EDIT, ACT_CR_EMAIL_CHARS, 0, u"EmailEdit");
    Text(ACT_CR_EMAIL_VERIFY_LABEL, TEXT_EMAIL_VERIFY, u"EmailVerifyText", false);
    Edit(ACT_CR_EMAIL_VERIFY_EDIT, ACT_CR_EMAIL_CHARS, 0, u"EmailVerifyEdit");
    Text(ACT_CR_PASSWORD_LABEL, TEXT_PASSWORD, u"PasswordText", false);
    Edit(ACT_CR_PASSWORD_EDIT, ACT_CR_PASSWORD_CHARS, CTL_EDIT_STYLE_PASSWORD, u"PasswordEdit");
    Text(ACT_CR_PASSWORD_VERIFY_LABEL, TEXT_PASSWORD_VERIFY, u"PasswordVerifyText", false);
    Edit(ACT_CR_PASSWORD_VERIFY_EDIT, ACT_CR_PASSWORD_CHARS, CTL_EDIT_STYLE_PASSWORD,
         u"PasswordVerifyEdit");
    const u32 border = FrameCreate(m_frameId, 0, ACT_CR_EMAIL_BORDER, &UiCtlPanelProc, nullptr,
                                   u"Border");
    FrameSetMouseFlags(border, 0, ~0u);
    FrameSetLayer(border, -1);
    for (u32 i = 0; i < ACT_CR_EMAIL_CHECKS; ++i) {
      CtlImageListCell cell = {s_imageList, ACT_CR_MARK_FAILED};
      FrameCreate(m_frameId, 0, ACT_CR_EMAIL_MARK_FIRST + i, &CtlImageListProc,
                  s_imageList ? &cell : nullptr, MARK_NAMES[i]);
      const std::u16string text =
          i == 2 ? TextEncodeParams(TEXT_ERRORS[i], TEXT_PARAM_NUM1, PASSWORD_MIN)
                 : TextEncode(TEXT_ERRORS[i]);
      FrameCreate(m_frameId, 0x2000, ACT_CR_EMAIL_ERROR_FIRST + i, &CtlTextProc,
                  const_cast<char16_t*>(text.c_str()), ERROR_NAMES[i]);
    }
    FrameSetForm(m_frameId, u"ActCrEmail");
    FrameAddClass(m_frameId, &CtlDefDlgProc, 0);
    m_ready = true;
    FrameSetFocus(Child(ACT_CR_EMAIL_EDIT));
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && OnNotify(n))
          return 0;
        break;
      }
      case ACT_CR_EMAIL_MSG_READ: {
        auto* out = static_cast<ActCrEmailCredentials*>(msg);
        if (!out)
          return 0;
        std::memset(out, 0, sizeof(*out));
        CtlEditGetText(Child(ACT_CR_EMAIL_EDIT), ACT_CR_EMAIL_CHARS, out->email);
        CtlEditGetText(Child(ACT_CR_PASSWORD_EDIT), ACT_CR_PASSWORD_CHARS, out->password);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void Text(u32 id, u32 textId, const char16_t* name, bool style8) {
    const std::u16string text = TextEncode(textId);
    const u32 child =
        FrameCreate(m_frameId, 0, id, &CtlTextProc, const_cast<char16_t*>(text.c_str()), name);
    if (style8)
      FrameSetTextStyle(child, 8);
  }

  void Edit(u32 id, u32 chars, u32 styles, const char16_t* name) {
    const u32 edit = FrameCreate(m_frameId, styles, id, &UiCtlEditProc, nullptr, name);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(chars), nullptr);
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    // The edits tell of changes while they are made, before the rest of
    // the page exists: nothing to check yet.
    if (!m_ready)
      return false;
    if (n->childId >= ACT_CR_EMAIL_ERROR_FIRST &&
        n->childId < ACT_CR_EMAIL_ERROR_FIRST + ACT_CR_EMAIL_CHECKS && n->notifyId == 5) {
      FrameSetFocus(Child(EDITS[n->childId - ACT_CR_EMAIL_ERROR_FIRST]));
      return true;
    }
    for (u32 edit : EDITS)
      if (n->childId == edit && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
        Validate();
        return true;
      }
    return false;
  }

  void Validate() {
    char16_t fields[ACT_CR_EMAIL_CHECKS][ACT_CR_PASSWORD_CHARS] = {};
    SysRegisterSecret(fields, sizeof(fields));
    for (u32 i = 0; i < ACT_CR_EMAIL_CHECKS; ++i)
      CtlEditGetText(Child(EDITS[i]), ACT_CR_PASSWORD_CHARS, fields[i]);
    const ActCrEmailChecks checks = ActCrEmailCheck(fields[0], fields[1], fields[2], fields[3]);
    for (auto& field : fields)
      Wipe(field, ACT_CR_PASSWORD_CHARS);
    SysUnregisterSecret(fields);
    for (u32 i = 0; i < ACT_CR_EMAIL_CHECKS; ++i)
      if (s_imageList)
        CtlImageListSetList(Child(ACT_CR_EMAIL_MARK_FIRST + i), s_imageList,
                            checks.passed[i] ? ACT_CR_MARK_PASSED : ACT_CR_MARK_FAILED);
    FrameNotify(m_frameId, checks.All() ? 6 : 7, 0, 0);
  }

  bool m_ready = false;
};

}  // namespace actcremail_impl

void ActCrEmailWipe(ActCrEmailCredentials* credentials) {
  volatile u8* p = reinterpret_cast<volatile u8*>(credentials);
  for (size_t i = 0; i < sizeof(*credentials); ++i)
    p[i] = 0;
}

ActCrEmailChecks ActCrEmailCheck(const char16_t* email, const char16_t* emailVerify,
                                 const char16_t* password, const char16_t* passwordVerify) {
  // The validator reads its whole count of characters: a full field.
  char16_t field[ACT_CR_EMAIL_CHARS] = {};
  for (u32 i = 0; i + 1 < ACT_CR_EMAIL_CHARS && email && email[i]; ++i)
    field[i] = email[i];
  char16_t copy[ACT_CR_EMAIL_CHARS] = {};
  ActCrEmailChecks c = {};
  c.passed[0] = GmNameValidateString(copy, field, ACT_CR_EMAIL_CHARS, 0) == NAME_RESULT_OK;
  const auto same = [](const char16_t* a, const char16_t* b) {
    return std::u16string_view(a ? a : u"") == std::u16string_view(b ? b : u"");
  };
  c.passed[1] = c.passed[0] && same(email, emailVerify);
  c.passed[2] = GmPasswordIsLongEnough(password ? password : u"");
  c.passed[3] = c.passed[2] && same(password, passwordVerify);
  return c;
}

u32 ActCrEmailProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actcremail_impl;
  // The marks' image list is shared by every page of this kind.
  if (ActWizardMarksClassMessage(hdr->msgId, &s_imageList))
    return 0;
  return CtlInstanceProc<CNewLoginPage>(hdr, msg, param);
}
