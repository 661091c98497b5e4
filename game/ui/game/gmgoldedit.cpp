// The gold edit.
#include "game/ui/game/gmgoldedit.h"

#include <algorithm>
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgold.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmgoldedit_impl {

constexpr u32 GOLD_CHARS = 4;
constexpr u32 PLATINUM_CHARS = 5;
constexpr u32 READ_CHARS = 16;
constexpr u32 MOUSE_TOOLTIP = 16;
constexpr u64 U32_TOP = 0xFFFFFFFFull;

// The decimal number a field shows; an empty field is 0, a number past the
// 32-bit range stays past it (the candidate is then refused).
u64 ReadField(u32 edit) {
  char16_t text[READ_CHARS + 1] = {};
  CtlEditGetText(edit, READ_CHARS + 1, text);
  u64 n = 0;
  for (const char16_t* c = text; *c; ++c) {
    if (*c < u'0' || *c > u'9')
      continue;
    n = std::min<u64>(n * 10 + u64(*c - u'0'), U32_TOP + 1);
  }
  return n;
}

struct CGoldEdit {
  u32 frame = 0;
  u32 styles = 0;
  u32 value = 0;
  u32 maximum = 0;
  u32 minimum = 0;
  bool following = false;
  bool coins = false;
  bool writing = false;  // our own rewrite of a field, not the player's typing

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 Clamp(u32 v) const { return std::max(std::min(v, maximum), minimum); }

  void Create() {
    styles = FrameTestStyles(frame, 0xFFFFFFFF);
    const u32 gold = FrameCreate(frame, CTL_EDIT_STYLE_NUMERIC, GM_GOLD_EDIT_CHILD_GOLD,
                                 &UiCtlEditProc, nullptr, u"EditGold");
    FrameSendMessage(gold, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(GOLD_CHARS + 1), nullptr);
    const u32 plat = FrameCreate(frame, CTL_EDIT_STYLE_NUMERIC, GM_GOLD_EDIT_CHILD_PLATINUM,
                                 &UiCtlEditProc, nullptr, u"EditPlat");
    FrameSendMessage(plat, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(PLATINUM_CHARS + 1), nullptr);
    HFrameImageList list = GmGoldCoinsAddRef();
    coins = true;
    const struct {
      u32 id;
      u32 cell;
      const char16_t* name;
    } icons[] = {{GM_GOLD_EDIT_CHILD_GOLD_ICON, GM_GOLD_CELL_GOLD, u"IconGold"},
                 {GM_GOLD_EDIT_CHILD_PLATINUM_ICON, GM_GOLD_CELL_PLATINUM, u"IconPlat"}};
    for (const auto& icon : icons) {
      CtlImageListCell cell = {list, icon.cell};
      const u32 child = FrameCreate(frame, 0, icon.id, &CtlImageListProc, list ? &cell : nullptr,
                                    icon.name);
      GmGoldSetCoinTooltip(child, icon.cell);
      FrameSetMouseFlags(child, MOUSE_TOOLTIP, 0);
    }
    const s32 range[2] = {0, 1};
    for (u32 id : {GM_GOLD_EDIT_CHILD_GOLD_SPIN, GM_GOLD_EDIT_CHILD_PLATINUM_SPIN}) {
      const u32 spin = FrameCreate(frame, CTL_SCROLL_STYLE_ARROWS_ONLY, id, &UiCtlScrollProc,
                                   nullptr, id == GM_GOLD_EDIT_CHILD_GOLD_SPIN ? u"SpinGold"
                                                                               : u"SpinPlat");
      FrameSendMessage(spin, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    }
    FrameSetForm(frame, u"GmGoldEdit");
    Rewrite(true);
    if (styles & GM_GOLD_EDIT_STYLE_FOLLOW)
      FollowMaximum();
  }

  void Destroy() {
    if (coins)
      GmGoldCoinsRelease();
    coins = false;
  }

  void Follow(bool on) {
    if (on == following)
      return;
    following = on;
    const bool carried = styles & GM_GOLD_EDIT_STYLE_FOLLOW;
    const bool stored = styles & (GM_GOLD_EDIT_STYLE_DEPOSIT | GM_GOLD_EDIT_STYLE_WITHDRAW);
    if (carried)
      on ? FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED)
         : FrameUnregisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
    if (stored)
      on ? FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_STORED)
         : FrameUnregisterMessage(frame, UI_MSG_ITEM_GOLD_STORED);
  }

  // Writes the field with the number unless it shows it already.
  void WriteField(u32 id, u32 number, bool force) {
    const u32 edit = Child(id);
    if (!edit)
      return;
    if (!force && FrameGetData(edit) == number)
      return;
    FrameSetData(edit, number);
    char text[16];
    const int chars = std::snprintf(text, sizeof(text), "%u", number);
    ASSERTMSG(chars > 0, "charsWritten != (unsigned)-1");
    char16_t wide[16] = {};
    for (int i = 0; i < chars && i < 15; ++i)
      wide[i] = char16_t(text[i]);
    writing = true;
    CtlEditSetText(edit, wide);
    writing = false;
  }

  void Rewrite(bool force) {
    WriteField(GM_GOLD_EDIT_CHILD_PLATINUM, value / GM_GOLD_PER_PLATINUM, force);
    WriteField(GM_GOLD_EDIT_CHILD_GOLD, value % GM_GOLD_PER_PLATINUM, force);
  }

  void SetValue(u32 v, bool notify) {
    const u32 old = value;
    value = Clamp(v);
    Rewrite(false);
    if (notify && value != old)
      FrameNotify(frame, GM_GOLD_EDIT_NOTIFY_VALUE, value, 0);
  }

  void FollowMaximum() {
    u32 next = maximum;
    if (styles & GM_GOLD_EDIT_STYLE_DEPOSIT)
      next = GmGoldGetDepositMax();
    else if (styles & GM_GOLD_EDIT_STYLE_WITHDRAW)
      next = GmGoldGetWithdrawMax();
    else if (styles & GM_GOLD_EDIT_STYLE_CARRIED)
      next = GmGoldCarried();
    if (next == maximum)
      return;
    maximum = next;
    SetValue(value, true);
    FrameNotify(frame, GM_GOLD_EDIT_NOTIFY_MAX, maximum, 0);
    if (maximum < minimum)
      FrameNotify(frame, GM_GOLD_EDIT_NOTIFY_BELOW_MIN, maximum, 0);
  }

  void Typed(u32 childId) {
    const u32 edit = Child(childId);
    if (!edit)
      return;
    const u64 n = ReadField(edit);
    const u64 candidate = childId == GM_GOLD_EDIT_CHILD_PLATINUM
                              ? n * GM_GOLD_PER_PLATINUM + value % GM_GOLD_PER_PLATINUM
                              : n + u64(value / GM_GOLD_PER_PLATINUM) * GM_GOLD_PER_PLATINUM;
    if (candidate < minimum || candidate > maximum) {
      Rewrite(true);
      return;
    }
    // Only the other field may need its number again; the typed one keeps
    // what the player typed (a leading zero stays while typing).
    FrameSetData(edit, u32(n));
    const u32 old = value;
    value = u32(candidate);
    Rewrite(false);
    if (value != old)
      FrameNotify(frame, GM_GOLD_EDIT_NOTIFY_VALUE, value, 0);
  }

  void Step(u32 step, bool up) {
    u64 next = value;
    if (up) {
      next += step;
      if (next > U32_TOP)
        next = maximum;
    } else {
      if (next < step)
        return;
      next -= step;
    }
    SetValue(u32(next), true);
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case GM_GOLD_EDIT_CHILD_GOLD:
      case GM_GOLD_EDIT_CHILD_PLATINUM:
        if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
          if (!writing)
            Typed(n->childId);
          return true;
        }
        if (n->notifyId == CTL_EDIT_NOTIFY_ENTER || n->notifyId == CTL_EDIT_NOTIFY_ESCAPE) {
          if (FrameHasFocus(Child(n->childId)))
            FrameSetFocus(0);
          return true;
        }
        return false;
      case GM_GOLD_EDIT_CHILD_GOLD_SPIN:
      case GM_GOLD_EDIT_CHILD_PLATINUM_SPIN: {
        const u32 step = n->childId == GM_GOLD_EDIT_CHILD_GOLD_SPIN ? 1 : GM_GOLD_PER_PLATINUM;
        if (n->notifyId == CTL_SCROLL_NOTIFY_STEP_INC)
          Step(step, false);
        else if (n->notifyId == CTL_SCROLL_NOTIFY_STEP_DEC)
          Step(step, true);
        else
          return false;
        return true;
      }
    }
    return false;
  }
};

}  // namespace gmgoldedit_impl

u32 GmGoldEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmgoldedit_impl;
  CGoldEdit* self = UiCtlObjectOf<CGoldEdit>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CGoldEdit>(hdr, msg, param, [&](CGoldEdit& o) {
        o.frame = hdr->frameId;
        o.Create();
      });
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (self) {
        self->Destroy();
        delete self;
      }
      *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_GOLD_EDIT_MSG_FOLLOW:
      self->Follow(FrameMsgValueOf(msg) != 0);
      return 0;
    case GM_GOLD_EDIT_MSG_GET_VALUE:
      if (param)
        *static_cast<u32*>(param) = self->value;
      return 0;
    case GM_GOLD_EDIT_MSG_GET_MAX:
      if (param)
        *static_cast<u32*>(param) = self->maximum;
      return 0;
    case GM_GOLD_EDIT_MSG_SET_VALUE:
      self->SetValue(FrameMsgValueOf(msg), false);
      return 0;
    case GM_GOLD_EDIT_MSG_SET_TO_MAX:
      self->SetValue(self->maximum, false);
      return 0;
    case GM_GOLD_EDIT_MSG_SET_MAX:
      self->maximum = FrameMsgValueOf(msg);
      self->SetValue(self->value, false);
      return 0;
    case GM_GOLD_EDIT_MSG_SET_MIN:
      self->minimum = FrameMsgValueOf(msg);
      self->SetValue(self->value, false);
      return 0;
    case UI_MSG_ITEM_GOLD_CARRIED:
    case UI_MSG_ITEM_GOLD_STORED:
      self->FollowMaximum();
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && self->OnNotify(n))
        return 0;
      break;
    case FRAME_MSG_ENABLE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (!FrameIsEnabled(hdr->frameId))
        for (u32 id : {GM_GOLD_EDIT_CHILD_GOLD, GM_GOLD_EDIT_CHILD_PLATINUM})
          if (FrameHasFocus(self->Child(id)))
            FrameSetFocus(0);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
