// The change-of-e-mail dialog.
#include "game/ui/account/actctlchangeemail.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uierror.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace actctlchangeemail_impl {

constexpr u32 TEXT_TITLE = 310;
constexpr u32 TEXT_EMAIL1 = 312;
constexpr u32 TEXT_EMAIL2 = 313;
constexpr u32 TEXT_PASSWORD = 172;
constexpr u32 TEXT_SUBMIT = 33;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 EMAIL_CHARS = 64;
constexpr u32 PASSWORD_CHARS = 101;
constexpr u32 LABEL_COLOR = 0xFFFFEAB8;
constexpr u32 RESULT_BYTES = 4 + 2 * 2 * EMAIL_CHARS;

void Wipe(char16_t* buffer, u32 chars) {
  volatile char16_t* p = buffer;
  for (u32 i = 0; i < chars; ++i)
    p[i] = 0;
}

bool Equal(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

struct SChangeEmail {
  u32 frame;
};

SChangeEmail* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<SChangeEmail*>(*hdr->param) : nullptr;
}

u32 Child(u32 frame, u32 id) {
  return FrameGetChild(frame, id);
}

void UpdateSubmit(u32 frame) {
  bool all = true;
  for (u32 id : {ACT_CHANGE_EMAIL_CHILD_EMAIL1, ACT_CHANGE_EMAIL_CHILD_EMAIL2,
                 ACT_CHANGE_EMAIL_CHILD_PASSWORD}) {
    const u32 edit = Child(frame, id);
    all = all && edit && CtlEditGetLength(edit) > 0;
  }
  FrameEnable(Child(frame, ACT_CHANGE_EMAIL_CHILD_SUBMIT), all);
}

void ShowMessage(u32 frame, const char16_t* coded) {
  if (u32 old = Child(frame, ACT_CHANGE_EMAIL_CHILD_MESSAGE))
    FrameDestroy(old);
  UiMessageDialogCreate(frame, ACT_CHANGE_EMAIL_CHILD_MESSAGE, coded, false, true);
}

void Submit(u32 frame) {
  char16_t email1[EMAIL_CHARS + 1] = {};
  char16_t email2[PASSWORD_CHARS + 1] = {};
  char16_t current[PASSWORD_CHARS + 1] = {};
  CtlEditGetText(Child(frame, ACT_CHANGE_EMAIL_CHILD_EMAIL1), EMAIL_CHARS + 1, email1);
  CtlEditGetText(Child(frame, ACT_CHANGE_EMAIL_CHILD_EMAIL2), PASSWORD_CHARS + 1, email2);
  NetCliGetEmail(current, PASSWORD_CHARS);
  switch (ActCtlChangeEmailCheck(email1, email2, current)) {
    case ACT_CHANGE_EMAIL_TEXT_MALFORMED:
      // The address as typed, not the validator's copy.
      ShowMessage(frame, TextEncodeParams(ACT_CHANGE_EMAIL_TEXT_MALFORMED, TEXT_PARAM_STR1,
                                          TextLiteral(email1).c_str()));
      return;
    case ACT_CHANGE_EMAIL_TEXT_UNCHANGED:
      ShowMessage(frame, TextEncode(ACT_CHANGE_EMAIL_TEXT_UNCHANGED));
      return;
    case ACT_CHANGE_EMAIL_TEXT_MISMATCH:
      ShowMessage(frame, TextEncode(ACT_CHANGE_EMAIL_TEXT_MISMATCH));
      return;
  }
  char16_t password[PASSWORD_CHARS + 1] = {};
  CtlEditGetText(Child(frame, ACT_CHANGE_EMAIL_CHILD_PASSWORD), PASSWORD_CHARS + 1, password);
  FrameEnable(frame, false);
  FrameCreate(frame, 0, ACT_CHANGE_EMAIL_CHILD_WAIT, &DlgNetCancelProc, nullptr, nullptr);
  FrameRegisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
  NetCliChangeEmail(email1, password);
  Wipe(password, PASSWORD_CHARS + 1);
}

void OnResult(u32 frame, const FrameSystemEventMsg* event) {
  if (u32 wait = Child(frame, ACT_CHANGE_EMAIL_CHILD_WAIT))
    FrameDestroy(wait);
  FrameUnregisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
  u32 result = NET_ERR_CONNECTION_LOST;  // a short record is no answer
  if (event->data && event->bytes >= RESULT_BYTES)
    std::memcpy(&result, event->data, 4);
  if (result == 0) {
    FrameNotify(frame, ACT_CHANGE_EMAIL_NOTIFY_CHANGED, 0,
                reinterpret_cast<unsigned_ptr>(event->data));
  } else if (result == NET_ERR_CANCELLED) {
    FrameEnable(frame, true);
  } else {
    UiErrorReply reply;
    reply.code = result;
    if (u32 old = Child(frame, ACT_CHANGE_EMAIL_CHILD_MESSAGE))
      FrameDestroy(old);
    UiErrorDialogCreateForReply(frame, ACT_CHANGE_EMAIL_CHILD_MESSAGE, NET_EVENT_CHANGE_EMAIL,
                                reply);
  }
}

bool OnNotify(u32 frame, const FrameNotifyRecord* n) {
  switch (n->childId) {
    case ACT_CHANGE_EMAIL_CHILD_EMAIL1:
    case ACT_CHANGE_EMAIL_CHILD_EMAIL2:
    case ACT_CHANGE_EMAIL_CHILD_PASSWORD:
      if (n->notifyId != CTL_EDIT_NOTIFY_CHANGED)
        return false;
      UpdateSubmit(frame);
      return true;
    case ACT_CHANGE_EMAIL_CHILD_SUBMIT:
      if (n->notifyId != CTLBTN_NOTIFY_CLICK)
        return false;
      Submit(frame);
      return true;
    case ACT_CHANGE_EMAIL_CHILD_CANCEL:
      if (n->notifyId != CTLBTN_NOTIFY_CLICK)
        return false;
      FrameNotify(frame, ACT_CHANGE_EMAIL_NOTIFY_CANCEL, 0, 0);
      return true;
    case ACT_CHANGE_EMAIL_CHILD_WAIT:
      if (n->notifyId != 7)
        return false;
      FrameEnable(Child(frame, ACT_CHANGE_EMAIL_CHILD_WAIT), false);
      NetCliCancel(ACT_CHANGE_EMAIL_CANCEL_KIND);
      return true;
    case ACT_CHANGE_EMAIL_CHILD_MESSAGE:
      if (n->notifyId == 7) {
        Submit(frame);
      } else if (n->notifyId == 6) {
        const u32 password = Child(frame, ACT_CHANGE_EMAIL_CHILD_PASSWORD);
        CtlEditSetText(password, u"");
        if (u32 message = Child(frame, ACT_CHANGE_EMAIL_CHILD_MESSAGE))
          if (!FrameIsDestroying(message))
            FrameDestroy(message);
        FrameEnable(frame, true);
        UpdateSubmit(frame);
        FrameSetFocus(password);
      }
      return true;
  }
  return false;
}

u32 MakeLabel(u32 frame, u32 id, u32 text, const char16_t* name) {
  const u32 label = FrameCreate(frame, 0, id, &CtlTextProc,
                                const_cast<char16_t*>(TextEncode(text)), name);
  FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&LABEL_COLOR), nullptr);
  return label;
}

u32 MakeEdit(u32 frame, u32 styles, u32 id, u32 chars, const char16_t* name) {
  const u32 edit = FrameCreate(frame, styles, id, &UiCtlEditProc, nullptr, name);
  FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(chars + 1), nullptr);
  return edit;
}

void Create(u32 frame) {
  char16_t current[EMAIL_CHARS + 1] = {};
  NetCliGetEmail(current, EMAIL_CHARS);
  FrameCreate(frame, 0x40000, ACT_CHANGE_EMAIL_CHILD_TITLE, &CtlTextProc,
              const_cast<char16_t*>(
                  TextEncodeParams(TEXT_TITLE, TEXT_PARAM_STR1, TextLiteral(current).c_str())),
              u"TxtTitle");
  MakeLabel(frame, ACT_CHANGE_EMAIL_CHILD_EMAIL1_LABEL, TEXT_EMAIL1, u"TxtEmail1");
  MakeEdit(frame, 0, ACT_CHANGE_EMAIL_CHILD_EMAIL1, EMAIL_CHARS, u"EditEmail1");
  MakeLabel(frame, ACT_CHANGE_EMAIL_CHILD_EMAIL2_LABEL, TEXT_EMAIL2, u"TxtEmail2");
  MakeEdit(frame, 0, ACT_CHANGE_EMAIL_CHILD_EMAIL2, EMAIL_CHARS, u"EditEmail2");
  MakeLabel(frame, ACT_CHANGE_EMAIL_CHILD_PASSWORD_LABEL, TEXT_PASSWORD, u"TxtPass");
  MakeEdit(frame, CTL_EDIT_STYLE_PASSWORD, ACT_CHANGE_EMAIL_CHILD_PASSWORD, PASSWORD_CHARS,
           u"EditPass");
  const u32 submit = FrameCreate(frame, 0x224002, ACT_CHANGE_EMAIL_CHILD_SUBMIT, &UiCtlBtnProc,
                                 const_cast<char16_t*>(TextEncode(TEXT_SUBMIT)), u"BtnSubmit");
  FrameEnable(submit, false);
  FrameCreate(frame, 0x222000, ACT_CHANGE_EMAIL_CHILD_CANCEL, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
  FrameSetForm(frame, u"ActCtlChangeEmail");
}

}  // namespace actctlchangeemail_impl

u32 ActCtlChangeEmailCheck(const char16_t* email1, const char16_t* email2,
                           const char16_t* current) {
  using namespace actctlchangeemail_impl;
  // The validator reads its whole count of characters: give it a full,
  // terminated field.
  char16_t field[EMAIL_CHARS + 1] = {};
  for (u32 i = 0; email1 && i < EMAIL_CHARS && email1[i]; ++i)
    field[i] = email1[i];
  char16_t copy[EMAIL_CHARS + 1] = {};
  if (!email1 || GmNameValidateString(copy, field, EMAIL_CHARS, 0) != NAME_RESULT_OK)
    return ACT_CHANGE_EMAIL_TEXT_MALFORMED;
  if (current && Equal(email1, current))
    return ACT_CHANGE_EMAIL_TEXT_UNCHANGED;
  if (!email2 || !Equal(email1, email2))
    return ACT_CHANGE_EMAIL_TEXT_MISMATCH;
  return 0;
}

u32 ActCtlChangeEmailProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actctlchangeemail_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!Of(hdr), "!obj");
      if (Of(hdr))
        break;
      auto* state = new SChangeEmail{hdr->frameId};
      *hdr->param = reinterpret_cast<unsigned_ptr>(state);
      Create(state->frame);
      return 0;
    }
    case FRAME_MSG_DESTROY: {
      SChangeEmail* state = Of(hdr);
      ASSERTMSG(state, "obj");
      delete state;
      if (hdr->param)
        *hdr->param = 0;
      break;
    }
    case FRAME_MSG_NOTIFY:
      if (OnNotify(hdr->frameId, static_cast<const FrameNotifyRecord*>(msg)))
        return 0;
      break;
    case FRAME_MSG_SYSTEM_EVENT: {
      const auto* event = static_cast<const FrameSystemEventMsg*>(msg);
      if (event && event->type == NET_EVENT_CHANGE_EMAIL) {
        OnResult(hdr->frameId, event);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
