// The marketplace removal confirmation.
#include "game/ui/game/marketplace/marpconfirmremoval.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace marpconfirmremoval_impl {

constexpr u32 TEXT_OK = 32;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 CLASS_STYLES = 0x30;
constexpr u32 BUTTON_CLASS_FLAG = 2;
constexpr u32 NAME_FLAGS = 247;

constexpr u32 REASON_TEXTS[MARKETPLACE_CONFIRM_REMOVAL_REASONS] = {
    78775, 0, 79421, 78776, 78777, 78778, 78779, 78779, 78779, 78779};

struct CConfirm {
  u32 frame = 0;
  u32 target = 0;
  u32 display = 0;
  u32 reason = 0;
  u32 agent = 0;
  bool hasAgent = false;
  u32 slot[2] = {0, 0};
  bool hasSlot = false;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }

  void Create(const MarpConfirmRemovalParams* p) {
    ASSERTMSG(p, "msg.createParam");
    if (p) {
      target = p->targetItem;
      display = p->displayItem;
      reason = p->reason;
    }
    ASSERTMSG(target, "m_targetItemId");
    ASSERTMSG(reason < MARKETPLACE_CONFIRM_REMOVAL_REASONS,
              "m_removalReason < MARKETPLACE_CONFIRM_REMOVAL_REASONS");
    const u32 ok = FrameCreate(frame, 0x24300, MARP_CHILD_OK, &UiCtlBtnProc,
                               const_cast<char16_t*>(TextEncode(TEXT_OK)), nullptr);
    const u32 cancel = FrameCreate(frame, 0x22300, MARP_CHILD_CANCEL, &UiCtlBtnProc,
                                   const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), nullptr);
    FrameSetClassFlags(ok, &UiCtlBtnProc, BUTTON_CLASS_FLAG, 0);
    FrameSetClassFlags(cancel, &UiCtlBtnProc, BUTTON_CLASS_FLAG, 0);
    const u32 text = FrameCreate(frame, 0x300, MARP_CHILD_MESSAGE, &CtlTextMlProc, nullptr, nullptr);
    const u32 textId = MarpConfirmRemovalText(reason);
    ASSERTMSG(textId, "No valid case for switch variable");
    const u32 named = display ? display : target;
    const char16_t* name = nullptr;
    if (named && ItemCliValidate(named))
      ItemCliGetNameAndDescription(named, NAME_FLAGS, 0, 0, &name, nullptr);
    const std::u16string nameCoded = name ? name : TextEncode(1);
    const std::u16string message =
        TextEncodeParams(textId ? textId : 1, TEXT_PARAM_CODED1, nameCoded.c_str());
    CtlTextMlSetCodedText(text, message.c_str());
  }

  void Answer(u32 notifyId) {
    const u32 dialog = frame;
    FrameNotify(dialog, notifyId, target, 0);
    if (FrameIsValid(dialog))
      FrameDestroy(dialog);
  }

  static float Height(u32 child, float width) {
    float out[2] = {};
    const float avail[2] = {width, 100000};
    if (child)
      FrameMeasure(out, child, avail);
    return out[1];
  }
  static float Width(u32 child) {
    float out[2] = {};
    const float avail[2] = {100000, 100000};
    if (child)
      FrameMeasure(out, child, avail);
    return out[0];
  }

  void Layout(float width, float height) {
    const float l = FrameGetLineHeight(frame);
    float margins[4] = {0, 0, width, height};
    FrameMarginsPlaceChild(Child(MARP_CHILD_MESSAGE),
                           FRAME_MARGINS_LEFT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_Y,
                           margins, nullptr);
    FrameMarginsApply(l, FRAME_MARGINS_BOTTOM, margins);
    float row[4] = {margins[0], margins[1], margins[2], margins[3]};
    FrameMarginsParams cancel = {}, ok = {};
    FrameMarginsPlaceChild(Child(MARP_CHILD_CANCEL),
                           FRAME_MARGINS_RIGHT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_X,
                           row, &cancel);
    FrameMarginsPlaceChild(Child(MARP_CHILD_OK),
                           FRAME_MARGINS_RIGHT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_X,
                           row, &ok);
    FrameMarginsApply(std::max(cancel.outHeight, ok.outHeight), FRAME_MARGINS_BOTTOM, margins);
  }

  void Measure(float out[2]) const {
    const float l = FrameGetLineHeight(frame);
    const u32 okFrame = Child(MARP_CHILD_OK), cancelFrame = Child(MARP_CHILD_CANCEL);
    const float width = Width(okFrame) + Width(cancelFrame);
    out[0] = width;
    out[1] = Height(Child(MARP_CHILD_MESSAGE), width) + l +
             std::max(Height(okFrame, 100000), Height(cancelFrame, 100000));
  }
};

}  // namespace marpconfirmremoval_impl

u32 MarpConfirmRemovalText(u32 reason) {
  using namespace marpconfirmremoval_impl;
  return reason < MARKETPLACE_CONFIRM_REMOVAL_REASONS ? REASON_TEXTS[reason] : 0;
}

bool MarpIsItemListed(u32 item) {
  (void)item;
  return false;
}

u32 MarpConfirmRemovalProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace marpconfirmremoval_impl;
  CConfirm* self = UiCtlObjectOf<CConfirm>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg); info && info->styles)
        *info->styles |= CLASS_STYLES;
      return 0;
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CConfirm>(hdr, msg, param, [&](CConfirm& o) {
        o.frame = hdr->frameId;
        o.Create(msg ? static_cast<const MarpConfirmRemovalParams*>(*static_cast<void**>(msg))
                           : nullptr);
      });
    case FRAME_MSG_CREATED: {
      const u32 frame = hdr->frameId;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (FrameIsValid(frame) && !FrameHasClass(frame, &UiCtlDlgProc))
        FrameAddClass(frame, &UiCtlDlgProc, 1);
      return result;
    }
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case MARP_MSG_GET_TARGET:
      ASSERTMSG(param, "itemId");
      if (param)
        *static_cast<u32*>(param) = self->target;
      return 0;
    case MARP_MSG_GET_AGENT:
      ASSERTMSG(self->hasAgent, "m_contextAgentId");
      ASSERTMSG(param, "agentId");
      if (param)
        *static_cast<u32*>(param) = self->agent;
      return 0;
    case MARP_MSG_GET_SLOT:
      ASSERTMSG(self->hasSlot, "m_contextInventorySlot");
      ASSERTMSG(param, "inventorySlot");
      if (param) {
        static_cast<u32*>(param)[0] = self->slot[0];
        static_cast<u32*>(param)[1] = self->slot[1];
      }
      return 0;
    case MARP_MSG_SET_AGENT:
      self->agent = FrameMsgValueOf(msg);
      self->hasAgent = true;
      return 0;
    case MARP_MSG_SET_SLOT:
      if (msg) {
        self->slot[0] = static_cast<const u32*>(msg)[0];
        self->slot[1] = static_cast<const u32*>(msg)[1];
        self->hasSlot = true;
      }
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->frameId == hdr->frameId || n->notifyId != CTLBTN_NOTIFY_CLICK)
        break;
      if (n->childId == MARP_CHILD_OK) {
        self->Answer(MARP_NOTIFY_OK);
        return 0;
      }
      if (n->childId == MARP_CHILD_CANCEL) {
        self->Answer(MARP_NOTIFY_CANCEL);
        return 0;
      }
      break;
    }
    case FRAME_MSG_CLOSE_QUERY:
      FrameNotify(hdr->frameId, MARP_NOTIFY_CANCEL, self->target, 0);
      break;
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims)
        self->Measure(m->outDims);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
