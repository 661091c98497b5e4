// The re-authentication prompt.
#include "game/ui/uireauth.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uierror.h"

// Named after the file: the library's files compile in batches.
namespace uireauth_impl {

constexpr u32 TEXT_PROMPT = 484, TEXT_BUTTON = 485;

struct SReauth {
  u32 frame;
};

SReauth** Slot(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<SReauth**>(hdr->param) : nullptr;
}

void Layout(u32 frame, float w, float h) {
  const float textPos[2] = {0.125f * w, 0.45f * h};
  const float textSize[2] = {0.75f * w, 0.5f * h};
  if (const u32 text = FrameGetChild(frame, UI_REAUTH_TEXT))
    FrameSetRect(text, textPos, textSize);
  if (const u32 button = FrameGetChild(frame, UI_REAUTH_BUTTON)) {
    const float avail[2] = {w, h};
    float size[2] = {0, 0};
    FrameMeasure(size, button, avail);
    const float pos[2] = {(w - size[0]) / 2, 0.25f * h};
    FrameSetRect(button, pos, size);
  }
}

}  // namespace uireauth_impl

u32 UiReauthProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uireauth_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      SReauth** slot = Slot(hdr);
      ASSERTMSG(slot && !*slot, "!obj");
      const u32 frame = hdr->frameId;
      if (slot && !*slot)
        *slot = new SReauth{frame};
      const std::u16string button = TextEncode(TEXT_BUTTON), text = TextEncode(TEXT_PROMPT);
      FrameCreate(frame, 0x324000, UI_REAUTH_BUTTON, &UiCtlBtnProc,
                  const_cast<char16_t*>(button.c_str()), nullptr);
      FrameCreate(frame, 0x24000, UI_REAUTH_TEXT, &CtlTextProc, const_cast<char16_t*>(text.c_str()),
                  nullptr);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      SReauth** slot = Slot(hdr);
      ASSERTMSG(slot && *slot, "obj");
      if (slot) {
        delete *slot;
        *slot = nullptr;
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n)
        break;
      const u32 frame = hdr->frameId;
      if (n->childId == UI_REAUTH_BUTTON && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        FrameEnable(FrameGetChild(frame, UI_REAUTH_BUTTON), false);
        UiErrorAuthDialogCreate(frame, UI_REAUTH_DIALOG);
        return 0;
      }
      // The dialog closed either way (6 cancelled, 7 signed in): the
      // button is usable again while the panel stays.
      if (n->childId == UI_REAUTH_DIALOG && (n->notifyId == 6 || n->notifyId == 7)) {
        FrameEnable(FrameGetChild(frame, UI_REAUTH_BUTTON), true);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        Layout(hdr->frameId, layout->width, layout->height);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
