// The group header (uictlgroupheader.h).
#include "game/ui/controls/uictlgroupheader.h"

#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlbtnexpand.h"
#include "game/ui/controls/uictlinstance.h"

namespace uictlgroupheader_impl {

constexpr u32 NAME_STYLES = 0xA0000;
constexpr u32 NAME_OPTIONS = 16;
constexpr u32 NAME_TEXT_STYLE = 8;
constexpr u32 LEFT_BUTTON = 0;

class CGroupHeader : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    *result = 0;
    switch (hdr->msgId) {
      case UI_GROUP_HEADER_MSG_IS_OPEN:
      case UI_GROUP_HEADER_MSG_GET_NAME:
      case UI_GROUP_HEADER_MSG_SET_OPEN:
      case UI_GROUP_HEADER_MSG_SET_NAME:
        break;
      default:
        return false;
    }
    if (!hdr->param || !*hdr->param)
      return true;
    const u32 open = FrameGetChild(hdr->frameId, UI_GROUP_HEADER_CHILD_OPEN);
    const u32 name = FrameGetChild(hdr->frameId, UI_GROUP_HEADER_CHILD_NAME);
    switch (hdr->msgId) {
      case UI_GROUP_HEADER_MSG_IS_OPEN:
        if (auto* out = static_cast<u32*>(param))
          *out = open && CtlGetMsg72(open) ? 1 : 0;
        break;
      case UI_GROUP_HEADER_MSG_GET_NAME:
        if (auto* out = static_cast<UiGroupHeaderName*>(param); out && out->text && out->maxChars) {
          out->text[0] = 0;
          if (name)
            CtlTextBtnGetText(name, out->text, out->maxChars);
        }
        break;
      case UI_GROUP_HEADER_MSG_SET_OPEN:
        // A fixed header stays as it is.
        if (open && !FrameTestStyles(hdr->frameId, UI_GROUP_HEADER_STYLE_FIXED))
          FrameSendMessage(open, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(msg ? 1 : 0), nullptr);
        break;
      case UI_GROUP_HEADER_MSG_SET_NAME:
        if (name && msg)
          CtlTextBtnSetCodedText(name, static_cast<const char16_t*>(msg));
        break;
    }
    return true;
  }

  void OnCreate(void* createParam) override {
    const u32 frame = ThisFrame();
    const u32 open = FrameCreate(frame, 0, UI_GROUP_HEADER_CHILD_OPEN, &UiCtlBtnExpandProc, nullptr,
                                 u"CheckOpen");
    // The create parameter's word is the name's coded text.
    const char16_t* coded =
        createParam ? *static_cast<const char16_t* const*>(createParam) : nullptr;
    const u32 name = FrameCreate(frame, NAME_STYLES, UI_GROUP_HEADER_CHILD_NAME, &CtlTextBtnProc,
                                 const_cast<char16_t*>(coded), u"TxtName");
    if (name) {
      const u32 colour = UI_GROUP_HEADER_NAME_COLOR, hover = UI_GROUP_HEADER_NAME_HOVER;
      const u32 options = NAME_OPTIONS;
      FrameSendMessage(name, CTL_TEXTBTN_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
      FrameSendMessage(name, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, const_cast<u32*>(&hover), nullptr);
      FrameSendMessage(name, CTL_TEXTBTN_MSG_SET_OPTIONS, const_cast<u32*>(&options), nullptr);
      FrameSetTextStyle(name, NAME_TEXT_STYLE);
      if (FrameTestStyles(frame, UI_GROUP_HEADER_STYLE_NAME_INERT))
        FrameSetMouseFlags(name, 0, 0xFFFFFFFF);
    }
    if (FrameTestStyles(frame, UI_GROUP_HEADER_STYLE_FIXED)) {
      if (open)
        FrameShow(open, false);
      if (name)
        FrameEnable(name, false);
    }
    FrameSetForm(frame, u"UiCtlGroupHeader");
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n)
      return;
    if (n->childId == UI_GROUP_HEADER_CHILD_OPEN) {
      if (n->notifyId == CTLBTN_NOTIFY_CHECKED)
        FrameNotify(ThisFrame(), UI_GROUP_HEADER_NOTIFY_OPEN, 1, 0);
      else if (n->notifyId == CTLBTN_NOTIFY_UNCHECKED)
        FrameNotify(ThisFrame(), UI_GROUP_HEADER_NOTIFY_OPEN, 0, 0);
    } else if (n->childId == UI_GROUP_HEADER_CHILD_NAME) {
      if (n->notifyId == FRAME_NOTIFY_MOUSE) {
        const auto* mouse = reinterpret_cast<const FrameMouseMsg*>(n->param);
        const u32 open = FrameGetChild(ThisFrame(), UI_GROUP_HEADER_CHILD_OPEN);
        if (mouse && mouse->button == LEFT_BUTTON && open &&
            !FrameTestStyles(ThisFrame(), UI_GROUP_HEADER_STYLE_FIXED))
          FrameSendMessage(open, CTLBTN_MSG_CLICK, nullptr, nullptr);
      } else if (n->notifyId == CTL_TEXTBTN_NOTIFY_DECODED) {
        FrameNotify(ThisFrame(), UI_GROUP_HEADER_NOTIFY_NAME, n->value, 0);
      }
    }
  }
};

}  // namespace uictlgroupheader_impl

u32 UiCtlGroupHeaderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<uictlgroupheader_impl::CGroupHeader>(hdr, msg, param);
}
