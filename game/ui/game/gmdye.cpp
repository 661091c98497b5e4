// The dye window: the dialog, its four dye slots and its preview.
#include "game/ui/game/gmdye.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/color.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/uiapi.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmdye_impl {

constexpr u32 BUTTON_STYLES = 0x20000;
constexpr u32 PREVIEW_STYLES = 0x1040;
constexpr u32 WARNING_COLOUR = 0xFFFC423B;
constexpr u32 TEXT_APPLY = 56283;
constexpr u32 TEXT_CANCEL = 24;
// The list separator ", " (the trade lines' too: text 9 is a greeting here).
constexpr u32 TEXT_COLOUR_SEPARATOR = 73532;
constexpr u32 SLOT_STATE = 1024;
constexpr u32 SLOT_STATE_DROP = 0x800;
constexpr u32 DRAG_ACCEPT = 3;
constexpr u32 NO_SLOT = 9;
constexpr u32 MIX_GREY = 0xFF808080;
constexpr u32 ITEM_FLAG_NO_DYE_PREVIEW = 0x200;
constexpr u32 SIZE_LIMITS[2] = {400, 600};
constexpr u32 VIEW_OF_SLOT[ITEM_EQUIP_SLOTS] = {7, 8, 9, 10, 11, 12, 13, 9, 11};

template <class T>
T* Object(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

// The colour word of a dye item: 0 when it is none or has no colours.
u32 DyeWord(u32 item) {
  u32 word = 0;
  return item && ItemCliGetDyeColor(item, &word) ? word : 0;
}

bool IsDye(u32 item) {
  if (!ItemCliValidate(item))
    return false;
  const ItemCliData* data = ItemCliGetData(item);
  return data && data->type == GM_DYE_ITEM_TYPE && DyeWord(item);
}

void PlaySound() {
  char16_t name[8];
  FileIdToName(GM_DYE_SOUND, name);
  UiPlaySound(name, false);
}

// ---- the slot ----

struct Slot {
  u32 frameId = 0;
  u32 dye = 0;
  u32 state = SLOT_STATE;
};

void ShowSlot(Slot* s) {
  const GmCtlItemImageItem shown{0, s->dye, 0};
  FrameSendMessage(s->frameId, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageItem*>(&shown),
                   nullptr);
  FrameSendMessage(s->frameId, GM_CTL_ITEM_MSG_SET_FLAGS, FrameMsgValue(s->state), nullptr);
  if (!s->dye) {
    FrameClearTooltip(s->frameId);
    return;
  }
  const std::u16string tip = GmDyeColourNames(DyeWord(s->dye));
  if (tip.empty()) {
    FrameClearTooltip(s->frameId);
    return;
  }
  FrameSetTooltip(s->frameId, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                  u32((tip.size() + 1) * sizeof(char16_t)));
  const float offset[2] = {-20, -20};
  FrameSetTooltipRect(s->frameId, 12, 3, offset);
}

void SetSlotDye(Slot* s, u32 dye, bool notify) {
  s->dye = dye;
  ShowSlot(s);
  if (notify)
    FrameNotify(s->frameId, GM_DYE_NOTIFY_SLOT, dye, 0);
}

void SetDropHighlight(Slot* s, bool on) {
  const u32 state = on ? (s->state | SLOT_STATE_DROP) : (s->state & ~SLOT_STATE_DROP);
  if (state == s->state)
    return;
  s->state = state;
  FrameSendMessage(s->frameId, GM_CTL_ITEM_MSG_SET_FLAGS, FrameMsgValue(s->state), nullptr);
}

u32 DraggedItem(const FrameDragMsg* d) {
  return d && d->data && (d->kind == GM_DYE_DRAG_SLOT || d->kind == GM_DYE_DRAG_ITEM)
             ? *static_cast<const u32*>(d->data)
             : 0;
}

// ---- the preview ----

struct Preview {
  u32 frameId = 0;
  u32 target = 0;
  u32 mix = 0;
};

void ToDoll(u32 frame, u32 msgId, void* msg) {
  FrameSendMessage(frame, msgId, msg, nullptr);
}

u32 TargetSlot(u32 target) {
  if (!target || !ItemCliValidate(target))
    return NO_SLOT;
  return ItemCliTypeGetEquipSlot(ItemCliGetData(target)->type);
}

void Dress(Preview* p) {
  const u32 targetSlot = TargetSlot(p->target);
  const u32 visibility = CharCliGetVisibilityFlags();
  const u32 agent = ItemCliHasInventory() ? ItemCliGetInventoryAgent() : 0;
  for (u32 slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot) {
    if (slot == targetSlot || (slot == 7 && !(visibility & 0x20)) ||
        (slot == 8 && !(visibility & 0x80)))
      continue;
    u32 flags = 0;
    const u32 item = agent ? ItemCliGetEquippedItem(agent, slot, &flags) : 0;
    GmDollSlot worn{flags ? item : 0, slot, 0};
    ToDoll(p->frameId, DOLL_MSG_SLOT, &worn);
  }
  if (!p->target)
    return;
  if (targetSlot >= ITEM_EQUIP_SLOTS) {
    // Only items that can be worn reach the preview.
    LogPrintfAnsi(2, "Dye: item %u has no equipment slot to show", p->target);
    return;
  }
  GmDollSlot target{p->target, targetSlot, p->mix};
  ToDoll(p->frameId, DOLL_MSG_SLOT, &target);
  GmDollMouse mouse{1, 1, VIEW_OF_SLOT[targetSlot]};
  ToDoll(p->frameId, DOLL_MSG_MOUSE, &mouse);
  GmDollView view{VIEW_OF_SLOT[targetSlot], 0};
  ToDoll(p->frameId, DOLL_MSG_VIEW, &view);
}

// The mix's colour: the average of its digits' dye colours.
u32 MixColour(u32 mix) {
  u8 triples[GM_DYE_SLOTS * 3];
  u32 count = 0;
  for (u32 word = mix & 0xFFFF; word && count < GM_DYE_SLOTS; word >>= 4) {
    const u32 digit = word & 15;
    if (digit >= ITEM_COLORS)
      continue;
    ConstColorDecodeDye(ConstItemGetMaterialColorName(digit, 0), &triples[3 * count]);
    ++count;
  }
  if (!count)
    return MIX_GREY;
  u8 rgb[3];
  ColorAverage(count, triples, rgb);
  return 0xFF000000u | (u32(rgb[0]) << 16) | (u32(rgb[1]) << 8) | rgb[2];
}

void SetMix(Preview* p, u32 mix) {
  p->mix = mix;
  Dress(p);
  const u32 colour = MixColour(mix);
  GmDollRingColour ring{u8(colour), u8(colour >> 8), u8(colour >> 16), u8(colour >> 24), 0};
  ToDoll(p->frameId, DOLL_MSG_RING_COLOUR, &ring);
}

// ---- the dialog ----

class CDye {
 public:
  explicit CDye(u32 frame) : m_frameId(frame) {}

  void Create(const GmDyeCreate* create) {
    auto button = [&](u32 id, u32 text, const char16_t* name) {
      FrameCreate(m_frameId, BUTTON_STYLES, id, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(text)), name);
    };
    button(GM_DYE_CHILD_APPLY, TEXT_APPLY, u"Apply");
    button(GM_DYE_CHILD_CANCEL, TEXT_CANCEL, u"Cancel");
    static const char16_t* const SLOT_NAMES[GM_DYE_SLOTS] = {u"Dye1", u"Dye2", u"Dye3", u"Dye4"};
    for (u32 k = 0; k < GM_DYE_SLOTS; ++k) {
      u32 dye = k == 0 && create && IsDye(create->dye) ? create->dye : 0;
      m_dyes[k] = dye;
      FrameCreate(m_frameId, 0, GM_DYE_CHILD_SLOT_FIRST + k, &GmDyeSlotProc, &dye, SLOT_NAMES[k]);
    }
    m_target = create && TargetSlot(create->target) < ITEM_EQUIP_SLOTS ? create->target : 0;
    u32 target = m_target;
    FrameCreate(m_frameId, PREVIEW_STYLES, GM_DYE_CHILD_PREVIEW, &GmDyePreviewProc, &target,
                u"Preview");
    if (const u32 warning = FrameCreate(m_frameId, 0, GM_DYE_CHILD_WARNING, &CtlTextProc,
                                        const_cast<char16_t*>(TextEncode(GM_DYE_TEXT_NONE)),
                                        u"MixWarning")) {
      const u32 colour = WARNING_COLOUR;
      FrameSendMessage(warning, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
    }
    FrameSetSizeLimits(m_frameId, SIZE_LIMITS);
    FrameSetForm(m_frameId, u"GmView-Dye");
    Remix();
  }

  void OnNotify(const FrameNotifyRecord* n) {
    if (n->childId == GM_DYE_CHILD_APPLY && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      Apply();
    } else if (n->childId == GM_DYE_CHILD_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameDestroy(m_frameId);
    } else if (n->childId >= GM_DYE_CHILD_SLOT_FIRST &&
               n->childId < GM_DYE_CHILD_SLOT_FIRST + GM_DYE_SLOTS &&
               n->notifyId == GM_DYE_NOTIFY_SLOT) {
      ChooseDye(n->childId - GM_DYE_CHILD_SLOT_FIRST, n->value);
    } else if (n->childId == GM_DYE_CHILD_PREVIEW && n->notifyId == GM_DYE_NOTIFY_TARGET) {
      m_target = n->value;
      Test();
    }
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  // One stack never fills more slots than its quantity: the slots already
  // holding it past that are emptied.
  void ChooseDye(u32 k, u32 dye) {
    if (m_dyes[k] == dye)
      return;
    if (dye) {
      const u32 quantity = ItemCliValidate(dye) ? ItemCliGetQuantity(dye) : 0;
      u32 used = 1;
      for (u32 j = 0; j < GM_DYE_SLOTS; ++j) {
        if (j == k || m_dyes[j] != dye)
          continue;
        if (used >= quantity) {
          m_dyes[j] = 0;
          if (const u32 slot = Child(GM_DYE_CHILD_SLOT_FIRST + j))
            FrameSendMessage(slot, GM_DYE_SLOT_MSG_EMPTY, nullptr, nullptr);
        }
        ++used;
      }
    }
    m_dyes[k] = dye;
    Remix();
  }

  void Words(u32 words[GM_DYE_SLOTS]) const {
    for (u32 k = 0; k < GM_DYE_SLOTS; ++k)
      words[k] = ItemCliValidate(m_dyes[k]) ? DyeWord(m_dyes[k]) : 0;
  }

  void Remix() {
    u32 words[GM_DYE_SLOTS];
    Words(words);
    u32 mix = GmDyeMix(words);
    if (const u32 preview = Child(GM_DYE_CHILD_PREVIEW))
      FrameSendMessage(preview, GM_DYE_PREVIEW_MSG_MIX, FrameMsgValue(mix), nullptr);
    Test();
  }

  void Test() {
    u32 words[GM_DYE_SLOTS];
    Words(words);
    bool dyed = false;
    u32 targetWord = 0;
    if (m_target && ItemCliValidate(m_target)) {
      const ItemCliData* data = ItemCliGetData(m_target);
      dyed = (data->flags & ITEM_FLAG_CUSTOM_COLOR) != 0;
      targetWord = data->color;
    }
    const u32 text =
        GmDyeMixWarning(words, ItemCliValidate(m_target) ? m_target : 0, dyed, targetWord);
    if (const u32 warning = Child(GM_DYE_CHILD_WARNING))
      CtlTextSetCodedText(warning, TextEncode(text));
    if (const u32 apply = Child(GM_DYE_CHILD_APPLY))
      FrameEnable(apply, text == GM_DYE_TEXT_NONE);
  }

  void Apply() {
    u32 ids[GM_DYE_SLOTS] = {0, 0, 0, 0};
    u32 count = 0;
    for (u32 k = 0; k < GM_DYE_SLOTS; ++k)
      if (m_dyes[k] && ItemCliValidate(m_dyes[k]))
        ids[count++] = m_dyes[k];
    if (!count || !m_target || !ItemCliValidate(m_target)) {
      LogPrintfAnsi(2, "Dye: nothing to apply (%u dyes, item %u)", count, m_target);
      return;
    }
    ItemCliDyeItem(m_target, count, ids);
    PlaySound();
    FrameDestroy(m_frameId);
  }

  u32 m_frameId;
  u32 m_dyes[GM_DYE_SLOTS] = {0, 0, 0, 0};
  u32 m_target = 0;
};

}  // namespace gmdye_impl

std::u16string GmDyeColourNames(u32 word) {
  using gmdye_impl::TEXT_COLOUR_SEPARATOR;
  std::u16string names;
  for (; word; word >>= 4) {
    const u32 digit = word & 15;
    if (digit >= ITEM_COLORS)
      continue;
    const std::u16string name = TextEncode(ConstItemGetColor(digit));
    if (names.empty()) {
      names = name;
      continue;
    }
    names = TextAppendCoded(names.c_str(), TextEncode(TEXT_COLOUR_SEPARATOR));
    names = TextAppendCoded(names.c_str(), name.c_str());
  }
  return names;
}

u32 GmDyeColorCount(u32 word) {
  u32 counts = 0;
  for (; word; word >>= 4) {
    const u32 shift = 2 * (word & 15);
    const u32 counter = (counts >> shift) & 3;
    counts = (counts & ~(3u << shift)) | (((counter + 1) & 3) << shift);
  }
  return counts;
}

u32 GmDyeMix(const u32 words[GM_DYE_SLOTS]) {
  u32 mix = 0;
  for (u32 k = 0; k < GM_DYE_SLOTS; ++k)
    for (u32 word = words[k]; word; word >>= 4)
      mix = (mix << 4) | (word & 15);
  return mix & 0xFFFF;
}

u32 GmDyeMixWarning(const u32 words[GM_DYE_SLOTS], u32 target, bool targetDyed, u32 targetWord) {
  if (!target)
    return GM_DYE_TEXT_NO_TARGET;
  const u32 mix = GmDyeMix(words);
  if (!mix)
    return GM_DYE_TEXT_NO_COLOUR;
  bool multi = false, single = false;
  for (u32 k = 0; k < GM_DYE_SLOTS; ++k) {
    multi = multi || words[k] >= 16;
    single = single || (words[k] && words[k] < 16);
  }
  if (multi && single)
    return GM_DYE_TEXT_MIXED_KINDS;
  bool allEqual = mix >= 16;
  for (u32 word = mix; word >= 16; word >>= 4)
    allEqual = allEqual && (word & 15) == ((word >> 4) & 15);
  if (allEqual)
    return GM_DYE_TEXT_ONE_COLOUR;
  if (targetDyed && GmDyeColorCount(targetWord & 0xFFFF) == GmDyeColorCount(mix))
    return GM_DYE_TEXT_SAME_COLOURS;
  return GM_DYE_TEXT_NONE;
}

bool GmItemIsOwnedByPlayer(u32 item) {
  if (!item || !ItemCliValidate(item))
    return false;
  const ItemCliData* data = ItemCliGetData(item);
  if ((data->flags & gmdye_impl::ITEM_FLAG_NO_DYE_PREVIEW) || data->type == GM_DYE_ITEM_TYPE)
    return false;
  const u32 agent = GmItemGetAgentOfInventory(ItemCliGetItemInventoryId(item));
  return agent && agent == CharCliAgentGetControlled();
}

u32 GmDyeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace d = gmdye_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* dye = new d::CDye(hdr->frameId);
      *hdr->param = reinterpret_cast<unsigned_ptr>(dye);
      dye->Create(msg ? static_cast<const GmDyeCreate*>(*static_cast<void* const*>(msg))
                      : nullptr);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete d::Object<d::CDye>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->frameId != hdr->frameId && FrameGetParent(n->frameId) == hdr->frameId)
        if (d::CDye* dye = d::Object<d::CDye>(hdr)) {
          dye->OnNotify(n);
          return 0;
        }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmDyeSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace d = gmdye_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* s = new d::Slot;
      s->frameId = frame;
      const auto* dye = FrameCreateParamAs<u32>(msg);
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      FrameAddClass(frame, &GmCtlItemImageProc, 0);
      s->dye = dye && d::IsDye(*dye) ? *dye : 0;
      d::ShowSlot(s);
      FrameSetMouseFlags(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP | FRAME_MOUSE_HOVER, 0);
      FrameRegisterMessage(frame, UI_MSG_ITEM_REMOVED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete d::Object<d::Slot>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  d::Slot* s = d::Object<d::Slot>(hdr);
  if (!s)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (const auto* drag = static_cast<const FrameDragMsg*>(msg); drag && drag->acceptWord) {
        const u32 item = d::DraggedItem(drag);
        if (item && d::IsDye(item)) {
          *drag->acceptWord = d::DRAG_ACCEPT;
          d::SetDropHighlight(s, true);
        }
      }
      return 0;
    case FRAME_MSG_MOUSE_FOCUS:
      d::SetDropHighlight(s, false);
      break;
    case FRAME_MSG_DRAG_TARGET: {
      const u32 item = d::DraggedItem(static_cast<const FrameDragMsg*>(msg));
      d::SetDropHighlight(s, false);
      if (item && d::IsDye(item))
        d::SetSlotDye(s, item, true);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0 && s->dye) {
        const u32 dye = s->dye;
        GmCtlItemImageCreate image{10, 0, dye, 0};
        const float size[2] = {52, 64}, hotspot[2] = {26, 32};
        FrameCreateDragFrame(0, &GmCtlItemImageProc, &image, size, hotspot);
        FrameDragBegin(frame, m->button, 0, GM_DYE_DRAG_SLOT, &dye, sizeof(dye));
        d::SetSlotDye(s, 0, true);
        return 0;
      }
      break;
    case FRAME_MSG_DRAG_SOURCE:
      FrameDestroyDragFrame();
      return 0;
    case UI_MSG_ITEM_REMOVED:
      if (msg && *static_cast<const u32*>(msg) == s->dye && s->dye)
        d::SetSlotDye(s, 0, true);
      return 0;
    case GM_DYE_SLOT_MSG_EMPTY:
      d::SetSlotDye(s, 0, false);
      return 0;
    case GM_DYE_SLOT_MSG_GET_DYE:
      if (param)
        *static_cast<u32*>(param) = s->dye;
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmDyePreviewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace d = gmdye_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* p = new d::Preview;
      p->frameId = frame;
      const auto* target = FrameCreateParamAs<u32>(msg);
      p->target = target ? *target : 0;
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      FrameAddClass(frame, &GmDollProc, 0);
      FrameAddClass(frame, &UiCtlPanelProc, 1);
      const u32 agent = CharCliAgentGetControlled();
      if (agent)
        d::ToDoll(frame, DOLL_MSG_APPEARANCE, FrameMsgValue(CharCliAgentGetAppearance(agent)));
      d::Dress(p);
      FrameSetMouseFlags(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP, 0);
      FrameRegisterMessage(frame, UI_MSG_ITEM_REMOVED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete d::Object<d::Preview>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  d::Preview* p = d::Object<d::Preview>(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_DYE_PREVIEW_MSG_MIX:
      d::SetMix(p, FrameMsgValueOf(msg) & 0xFFFF);
      return 0;
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (const auto* drag = static_cast<const FrameDragMsg*>(msg);
          drag && drag->acceptWord && drag->kind == GM_DYE_DRAG_ITEM && drag->data &&
          GmItemIsOwnedByPlayer(*static_cast<const u32*>(drag->data)))
        *drag->acceptWord = d::DRAG_ACCEPT;
      return 0;
    case FRAME_MSG_DRAG_TARGET:
      if (const auto* drag = static_cast<const FrameDragMsg*>(msg);
          drag && drag->kind == GM_DYE_DRAG_ITEM && drag->data) {
        const u32 item = *static_cast<const u32*>(drag->data);
        if (GmItemIsOwnedByPlayer(item) && d::TargetSlot(item) < ITEM_EQUIP_SLOTS) {
          p->target = item;
          d::Dress(p);
          FrameNotify(frame, GM_DYE_NOTIFY_TARGET, item, 0);
        }
      }
      return 0;
    case UI_MSG_ITEM_REMOVED:
      if (msg && p->target && *static_cast<const u32*>(msg) == p->target) {
        p->target = 0;
        d::Dress(p);
        FrameNotify(frame, GM_DYE_NOTIFY_TARGET, 0, 0);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
