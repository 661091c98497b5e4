// The quantity edit: a count between a step and a maximum.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/vendor/vendor.h"

namespace vnquantity_impl {

constexpr u32 LABEL_STYLES = 0x28000;
constexpr u32 LABEL_TEXT = 1044;
constexpr u32 EDIT_STYLES = 0x800000;
constexpr u32 EDIT_CHARS = 10;
constexpr u32 SPINNER_STYLES = 0x8000;
constexpr u32 SPINNER_DOWN = 6;
constexpr u32 SPINNER_UP = 7;

struct CVnQuantity {
  u32 frame = 0;
  u32 step = 1;
  u32 maximum = 1;
  u32 value = 1;
};

std::unordered_map<u32, CVnQuantity*> s_edits;

void ShowValue(const CVnQuantity& q) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u", q.value);
  const std::u16string wide(text, text + std::char_traits<char>::length(text));
  if (const u32 edit = FrameGetChild(q.frame, VN_QUANTITY_CHILD_EDIT))
    CtlEditSetText(edit, wide.c_str());
}

// A decimal count; a number past 32 bits reads as the largest.
u32 Parse(const char16_t* text) {
  u64 v = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    v = v * 10 + u64(*text - u'0');
    if (v > 0xFFFFFFFFull)
      return 0xFFFFFFFF;
  }
  return u32(v);
}

void Change(CVnQuantity* q, u32 candidate, bool rewrite) {
  const u32 v = VnQuantityClamp(candidate, q->step, q->maximum);
  if (v == q->value)
    return;
  q->value = v;
  if (rewrite)
    ShowValue(*q);
  FrameNotify(q->frame, VN_QUANTITY_NOTIFY_CHANGED, v, 0);
}

void Set(CVnQuantity* q, u32 candidate) {
  const u32 v = VnQuantityClamp(candidate, q->step, q->maximum);
  if (v == q->value)
    return;
  q->value = v;
  ShowValue(*q);
}

void OnNotify(CVnQuantity* q, const FrameNotifyRecord* n) {
  if (!n || FrameGetParent(n->frameId) != q->frame)
    return;
  if (n->childId == VN_QUANTITY_CHILD_EDIT) {
    switch (n->notifyId) {
      case CTL_EDIT_NOTIFY_CHANGED: {
        char16_t text[EDIT_CHARS + 2] = {};
        CtlEditGetText(n->frameId, EDIT_CHARS + 1, text);
        Change(q, Parse(text), false);
        break;
      }
      case CTL_EDIT_NOTIFY_FOCUS_OUT:
        ShowValue(*q);
        break;
      case CTL_EDIT_NOTIFY_ENTER:
      case CTL_EDIT_NOTIFY_ESCAPE:
      case CTL_EDIT_NOTIFY_TAB:
        FrameSetFocus(0);
        break;
    }
  } else if (n->childId == VN_QUANTITY_CHILD_SPINNER) {
    if (n->notifyId == SPINNER_DOWN)
      Change(q, VnQuantityStepDown(q->value, q->step), true);
    else if (n->notifyId == SPINNER_UP)
      Change(q, VnQuantityStepUp(q->value, q->step, q->maximum), true);
  }
}

}  // namespace vnquantity_impl

u32 VnQuantityClamp(u32 value, u32 step, u32 maximum) {
  if (value > maximum)
    return maximum;
  if (value < step)
    return step;
  return step ? value - value % step : value;
}

u32 VnQuantityStepDown(u32 value, u32 step) {
  return value >= step ? value - step : step;
}

u32 VnQuantityStepUp(u32 value, u32 step, u32 maximum) {
  return value > 0xFFFFFFFF - step ? maximum : value + step;
}

u32 VnQuantityProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnquantity_impl;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    auto* q = new v::CVnQuantity();
    q->frame = hdr->frameId;
    v::s_edits[hdr->frameId] = q;
    FrameCreate(hdr->frameId, v::LABEL_STYLES, VN_QUANTITY_CHILD_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(v::LABEL_TEXT)), u"TxtLabel");
    if (const u32 edit = FrameCreate(hdr->frameId, v::EDIT_STYLES, VN_QUANTITY_CHILD_EDIT,
                                     &UiCtlEditProc, nullptr, u"Edit"))
      FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(v::EDIT_CHARS), nullptr);
    if (const u32 spinner = FrameCreate(hdr->frameId, v::SPINNER_STYLES, VN_QUANTITY_CHILD_SPINNER,
                                        &UiCtlScrollProc, nullptr, u"Spinner")) {
      const s32 range[2] = {0, 1};
      FrameSendMessage(spinner, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    }
    const auto* create = static_cast<const VnQuantityCreate* const*>(msg);
    if (create && *create) {
      q->step = (*create)->step ? (*create)->step : 1;
      q->maximum = (*create)->maximum;
      q->value = VnQuantityClamp((*create)->value, q->step, q->maximum);
    }
    v::ShowValue(*q);
    FrameSetForm(hdr->frameId, u"VnQuantity");
    return 0;
  }
  const auto it = v::s_edits.find(hdr->frameId);
  v::CVnQuantity* q = it == v::s_edits.end() ? nullptr : it->second;
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    v::s_edits.erase(hdr->frameId);
    delete q;
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (!q)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case VN_QUANTITY_MSG_GET:
      if (param)
        *static_cast<u32*>(param) = q->value;
      return q->value;
    case VN_QUANTITY_MSG_SET_STEP:
      q->step = FrameMsgValueOf(msg) ? FrameMsgValueOf(msg) : 1;
      return 0;
    case VN_QUANTITY_MSG_SET_MAX:
      q->maximum = FrameMsgValueOf(msg);
      v::Set(q, q->value);
      return 0;
    case VN_QUANTITY_MSG_SET:
      v::Set(q, FrameMsgValueOf(msg));
      return 0;
    case FRAME_MSG_NOTIFY:
      v::OnNotify(q, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
