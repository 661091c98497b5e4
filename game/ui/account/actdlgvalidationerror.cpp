// The e-mail validation error dialog.
#include "game/ui/account/actdlgvalidationerror.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uierror.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace actdlgvalidationerror_impl {

constexpr u32 TEXT_ADDRESS = 334;
constexpr u32 TEXT_CHANGE = 335;
constexpr u32 TEXT_RESEND = 336;
constexpr u32 TEXT_CONTINUE = 337;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 EMAIL_OFFSET = 4;
constexpr u32 EMAIL_CHARS = 64;
constexpr u32 COLOR_TEXT = 0xFFF0F0F0;
constexpr u32 COLOR_ANCHOR = 0xFFFFEAB8;
constexpr u32 COLOR_HOVER = 0xFFFFF5DF;

// Reads the address of a login-result record: 64 UTF-16 units from byte 4,
// ended at the first 0 or at the end of the field.
std::u16string AddressOf(const void* loginResult) {
  std::u16string address;
  if (!loginResult)
    return address;
  const u8* bytes = static_cast<const u8*>(loginResult) + EMAIL_OFFSET;
  for (u32 i = 0; i < EMAIL_CHARS; ++i) {
    char16_t c;
    std::memcpy(&c, bytes + 2 * i, 2);
    if (!c)
      break;
    address.push_back(c);
  }
  return address;
}

u32 ValidationErrorProc(const FrameMsgHeader* hdr, void* msg, void* param);

void Resend(u32 frame) {
  FrameEnable(frame, false);
  FrameCreate(frame, 0, ACT_VALIDATION_CHILD_WAIT, &DlgNetCancelProc, nullptr, nullptr);
  FrameRegisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
  NetCliResendValidationEmail();
}

void OnResult(u32 frame, const FrameSystemEventMsg* event) {
  FrameUnregisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
  if (u32 wait = FrameGetChild(frame, ACT_VALIDATION_CHILD_WAIT))
    FrameDestroy(wait);
  u32 result = 0;
  if (event->data && event->bytes >= 4)
    std::memcpy(&result, event->data, 4);
  else
    result = NET_ERR_CONNECTION_LOST;  // a short record is no answer
  if (result == 0) {
    FrameNotify(frame, ACT_VALIDATION_NOTIFY_SENT, 0, 0);
  } else if (result == NET_ERR_CANCELLED) {
    FrameEnable(frame, true);
  } else {
    UiErrorReply reply;
    reply.code = result;
    UiErrorDialogCreateForReply(frame, ACT_VALIDATION_CHILD_ERROR, NET_EVENT_RESEND_VALIDATION,
                                reply);
  }
}

bool OnNotify(u32 frame, const FrameNotifyRecord* n) {
  switch (n->childId) {
    case ACT_VALIDATION_CHILD_CHANGE:
      if (n->notifyId != CTL_TEXTML_NOTIFY_ANCHOR)
        return false;
      FrameNotify(frame, ACT_VALIDATION_NOTIFY_CHANGE, 0, 0);
      return true;
    case ACT_VALIDATION_CHILD_RESEND:
      if (n->notifyId != CTL_TEXTML_NOTIFY_ANCHOR)
        return false;
      Resend(frame);
      return true;
    case ACT_VALIDATION_CHILD_CONTINUE:
      if (n->notifyId != CTL_TEXTML_NOTIFY_ANCHOR)
        return false;
      FrameNotify(frame, ACT_VALIDATION_NOTIFY_CONTINUE, 0, 0);
      return true;
    case ACT_VALIDATION_CHILD_CANCEL:
      if (n->notifyId != CTLBTN_NOTIFY_CLICK)
        return false;
      FrameNotify(frame, ACT_VALIDATION_NOTIFY_CANCEL, 0, 0);
      return true;
    case ACT_VALIDATION_CHILD_ERROR:
      if (n->notifyId == 7)
        Resend(frame);
      else if (n->notifyId == 6)
        FrameEnable(frame, true);
      return true;
    case ACT_VALIDATION_CHILD_WAIT:
      if (n->notifyId != 7)
        return false;
      FrameEnable(FrameGetChild(frame, ACT_VALIDATION_CHILD_WAIT), false);
      NetCliCancel(ACT_VALIDATION_CANCEL_KIND);
      return true;
  }
  return false;
}

// Children 0 to 3 full width from the top, a line apart; Cancel right
// aligned a line below them.
float Arrange(u32 frame, float width, float height, bool place) {
  const float line = FrameGetLineHeight(frame);
  float y = height;
  float total = 0;
  for (u32 child = ACT_VALIDATION_CHILD_TEXT; child <= ACT_VALIDATION_CHILD_CANCEL; ++child) {
    const u32 id = FrameGetChild(frame, child);
    if (!id)
      continue;
    float size[2];
    const float avail[2] = {child == ACT_VALIDATION_CHILD_CANCEL ? 0 : width, 0};
    FrameMeasure(size, id, avail);
    if (child != ACT_VALIDATION_CHILD_TEXT) {
      y -= line;
      total += line;
    }
    y -= size[1];
    total += size[1];
    if (place) {
      const float w = child == ACT_VALIDATION_CHILD_CANCEL ? size[0] : width;
      const float pos[2] = {child == ACT_VALIDATION_CHILD_CANCEL ? width - w : 0, y};
      const float dims[2] = {w, size[1]};
      FrameSetRect(id, pos, dims);
    }
  }
  return total;
}

u32 ValidationErrorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const auto* params = *static_cast<const ActValidationErrorParams* const*>(msg);
      ASSERTMSG(params, "msg.createParam");
      const u32 status = params ? params->emailStatus : 0;
      ASSERTMSG(status == NET_MAIL_VALIDATION_REJECTED || status == NET_MAIL_VALIDATION_RETURNED,
                "login.emailStatus == NET_MAIL_VALIDATION_REJECTED || login.emailStatus == "
                "NET_MAIL_VALIDATION_RETURNED");
      const std::u16string address = AddressOf(params ? params->loginResult : nullptr);
      FrameCreate(frame, 0x20300, ACT_VALIDATION_CHILD_TEXT, &CtlTextProc,
                  const_cast<char16_t*>(TextEncodeParams(TEXT_ADDRESS, TEXT_PARAM_STR1,
                                                         TextLiteral(address.c_str()).c_str())),
                  nullptr);
      const u32 texts[3] = {TEXT_CHANGE, TEXT_RESEND, TEXT_CONTINUE};
      for (u32 i = 0; i < 3; ++i) {
        const u32 link = FrameCreate(frame, 0x300, ACT_VALIDATION_CHILD_CHANGE + i,
                                     &CtlTextMlProc,
                                     const_cast<char16_t*>(TextEncode(texts[i])), nullptr);
        FrameSendMessage(link, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<u32*>(&COLOR_TEXT),
                         nullptr);
        FrameSendMessage(link, CTL_TEXTML_MSG_SET_ANCHOR_COLOR, const_cast<u32*>(&COLOR_ANCHOR),
                         nullptr);
        FrameSendMessage(link, CTL_TEXTML_MSG_SET_HOVER_COLOR, const_cast<u32*>(&COLOR_HOVER),
                         nullptr);
      }
      FrameCreate(frame, 0x222300, ACT_VALIDATION_CHILD_CANCEL, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), nullptr);
      break;
    }
    case FRAME_MSG_NOTIFY:
      if (OnNotify(frame, static_cast<const FrameNotifyRecord*>(msg)))
        return 0;
      break;
    case FRAME_MSG_SYSTEM_EVENT: {
      const auto* event = static_cast<const FrameSystemEventMsg*>(msg);
      if (event && event->type == NET_EVENT_RESEND_VALIDATION) {
        OnResult(frame, event);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        Arrange(frame, layout->width, layout->height, true);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = Arrange(frame, m->availWidth, 0, false);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace actdlgvalidationerror_impl

u32 ActDlgValidationErrorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actdlgvalidationerror_impl;
  return ValidationErrorProc(hdr, msg, param);
}
