// The item slot: one item of a bag, the bags bar or the equipment panel;
// its drag, the acceptance of what is dragged over it and the drops it
// carries out (see inventory.h).
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtexture.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/gmdye.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

namespace invslot_impl {

constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 CURSOR_GRAB = 134684;
constexpr u32 CURSOR_ACCEPT = 9075;
constexpr u32 CURSOR_REFUSE = 8957;
constexpr u32 CURSOR_REFUSE_ART = 89820;
constexpr u32 CURSOR_TARGET = 9085;
constexpr u32 CURSOR_TOOL = 111825;
constexpr u32 CURSOR_TOOL_PLAIN = 265534;
constexpr u32 ART_MALE = 157728, ART_FEMALE = 157726;
constexpr u32 ART_COLUMNS = 5;
constexpr float CELL_W = 52, CELL_H = 64;
constexpr u32 BACKGROUND_SELECTED = 13, BACKGROUND_ALWAYS = 16;
constexpr float DRAG_START_SQUARED = 9;
constexpr u32 DRAG_IMAGE_FLAGS = 42;
constexpr float HOVER_SECONDS = 0.5f;
constexpr u32 HOVER_TIMER = 0;
constexpr u32 SOUND_DYE = 91632, SOUND_TOOL = 91622;
constexpr u32 NO_EQUIP_SLOT = 9;
constexpr u32 FLAG_USE_COMBINE_LIMIT = 0x4000000, FLAG_COMBINE_ANY = 0x8000000;
constexpr u32 FLAG_NO_TOOL = 0x10000000;
constexpr u32 FLAG_KIT_F1 = 0x10000, FLAG_KIT_F2 = 0x100000;

bool In(u32 v, std::initializer_list<u32> list) {
  for (u32 x : list)
    if (x == v)
      return true;
  return false;
}

void SetFileCursor(u32 frame, u32 fileId, const u32* hotspot) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  if (hotspot)
    FrameSetCursorFileEx(frame, name, hotspot);
  else
    FrameSetCursorFile(frame, name);
}

void RestoreCursor(u32 frame, u32 item) {
  if (item) {
    const u32 hotspot[2] = {7, 14};
    SetFileCursor(frame, CURSOR_GRAB, hotspot);
  } else {
    FrameClearCursor(frame);
  }
}

}  // namespace invslot_impl

// The shared background art: the player's sex picks the file.
u32 InvSlotBackgroundArt() {
  using namespace invslot_impl;
  const u32 look = CharCliAgentGetAppearance(CharCliAgentGetControlled());
  return CharCliAppearanceUnpack(CHAR_LOOK_SEX, look) ? ART_FEMALE : ART_MALE;
}

namespace invslot_impl {

struct CSlot {
  u32 frame = 0;
  u32 background = INV_SLOT_BACKGROUND_NONE;
  float press[2] = {};
  HGrTexture overlay = 0;
  u32 acceptMask = 0;
  u32 item = 0;
  u32 flags = 0;
  u32 pointer = 0;
  bool highlight = false;
  bool mark = false;
  u32 candidate = 0;
  u32 dragKind = 0;
  u32 lookFlags = 0xFFFFFFFF;

  void UpdateLook(bool force) {
    const u32 image = InvSlotImageFlags(flags, highlight, mark, background, item == 0);
    if (image == lookFlags && !force)
      return;
    lookFlags = image;
    FrameSendMessage(frame, GM_CTL_ITEM_MSG_SET_FLAGS, FrameMsgValue(image), nullptr);
    FrameClearContent(frame);
  }
  void SetDragging(bool on) {
    flags = on ? (flags | INV_SLOT_FLAG_DRAGGING) : (flags & ~INV_SLOT_FLAG_DRAGGING);
    UpdateLook(false);
  }
  void SetItem(u32 id) {
    if (id == item)
      return;
    item = id;
    GmCtlItemImageItem record = {0, item, 0};
    FrameSendMessage(frame, GM_CTL_ITEM_MSG_SET_ITEM, &record, nullptr);
    mark = false;
    UpdateLook(true);
    if (!(pointer & 2))
      RestoreCursor(frame, item);
  }
  void EndDrag() {
    SetDragging(false);
    HandleCloseSafe(overlay);
    overlay = 0;
    FrameDestroyDragFrame();
    pointer = 0;
    dragKind = 0;
    RestoreCursor(frame, item);
  }
  InvDragVerdict Judge(const FrameDragMsg& d) const {
    u32 dragged = 0;
    if (d.data && d.kind != INV_DRAG_RECORD)
      std::memcpy(&dragged, d.data, sizeof(dragged));
    const InvItemFacts t = InvItemFactsOf(item);
    const InvItemFacts dd = InvItemFactsOf(dragged);
    const bool combinable = item && dragged && ItemCliIsDetailed(item) && ItemCliIsDetailed(dragged) &&
                            ItemCliCanCombine(item, dragged);
    return InvSlotJudge(d.kind, flags, acceptMask, t, dd, combinable);
  }
  void Drop(const FrameDragMsg& d);
  void DrawBackground(const float rect[4]) {
    if ((flags & (INV_SLOT_FLAG_DRAGGING | INV_SLOT_FLAG_DISABLED)) || mark)
      return;
    if (background == INV_SLOT_BACKGROUND_NONE)
      return;
    if (item && background != BACKGROUND_SELECTED && background != BACKGROUND_ALWAYS)
      return;
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(InvSlotBackgroundArt(), name);
    const float pos[2] = {CELL_W * float(background % ART_COLUMNS),
                          CELL_H * float(background / ART_COLUMNS)};
    const float size[2] = {CELL_W, CELL_H};
    FrameAddArtContent(frame, rect, name, Coord2u{512, 256}, pos, size, TEX_OP_BLEND, 0, 0,
                       nullptr);
  }
};

void BroadcastWords(u32 msgId, std::initializer_list<u32> words) {
  u32 record[4] = {};
  u32 i = 0;
  for (u32 w : words)
    record[i++] = w;
  FrameBroadcastMessage(msgId, record, nullptr);
}

void CSlot::Drop(const FrameDragMsg& d) {
  const InvDragVerdict v = Judge(d);
  if (v.code == INV_ACCEPT_OWN_BAG)
    return;
  u32 dragged = 0;
  if (d.data && d.kind != INV_DRAG_RECORD)
    std::memcpy(&dragged, d.data, sizeof(dragged));
  const u32 t = item;
  const bool canUseOn = t && t != dragged;
  switch (d.kind) {
    case INV_DRAG_RECORD:
      FrameNotify(frame, INV_SLOT_NOTIFY_RECORD, 0, reinterpret_cast<unsigned_ptr>(d.data));
      break;
    case INV_DRAG_ITEM: {
      const InvItemFacts df = InvItemFactsOf(dragged);
      if ((df.equipMask & acceptMask) && !(flags & INV_SLOT_FLAG_LOCKED)) {
        FrameNotify(frame, INV_SLOT_NOTIFY_EQUIP, dragged, 0);
      } else if (flags & INV_SLOT_FLAG_MOVES) {
        InvMoveRecord r = {dragged, (d.modifiers & 4) ? 1u : 0u};
        FrameNotify(frame, INV_SLOT_NOTIFY_MOVE, 0, reinterpret_cast<unsigned_ptr>(&r));
      }
      break;
    }
    case INV_DRAG_BAG_ITEM: {
      InvMoveRecord r = {dragged, (d.modifiers & 4) ? 1u : 0u};
      FrameNotify(frame, INV_SLOT_NOTIFY_MOVE, 0, reinterpret_cast<unsigned_ptr>(&r));
      break;
    }
    case INV_DRAG_USE_UPGRADE:
      if (canUseOn && ItemCliValidate(dragged)) {
        const u32 flagsD = ItemCliGetData(dragged)->flags;
        InvPlaySound(InvSlotKitSound(ItemCliGetCode603(dragged), flagsD));
        BroadcastWords(UI_MSG_INV_APPLY_ITEM, {0, InvSlotKitMode(flagsD), t, dragged});
      }
      break;
    case INV_DRAG_USE_DYE:
      if (canUseOn && ItemCliValidate(t)) {
        if (ItemCliTypeGetEquipSlot(ItemCliGetData(t)->type) == NO_EQUIP_SLOT) {
          ItemCliDyeItem(t, 1, &dragged);
          InvPlaySound(SOUND_DYE);
        } else {
          BroadcastWords(UI_MSG_INV_DYE_ITEM, {dragged, t});
        }
      }
      break;
    case INV_DRAG_USE_COMBINE:
      if (canUseOn) {
        ItemCliCombineItems(dragged, t);
        InvPlaySound(SOUND_TOOL);
      }
      break;
    case INV_DRAG_USE_TOOL:
      if (canUseOn) {
        BroadcastWords(UI_MSG_SALVAGE, {t, dragged});
        ItemCliTransferItem(dragged, ItemCliGetItemInventoryId(t), t);
        InvPlaySound(SOUND_TOOL);
      }
      break;
    default:
      break;
  }
}

}  // namespace invslot_impl

InvItemFacts InvItemFactsOf(u32 item) {
  InvItemFacts f;
  if (!item || !ItemCliValidate(item))
    return f;
  const ItemCliData* data = ItemCliGetData(item);
  f.item = item;
  f.type = data ? data->type : 0;
  f.flags = data ? data->flags : 0;
  f.equipMask = ItemCliGetEquipSlotMask(item);
  f.canEquip = ItemCliCanEquip(item);
  f.worn = ItemCliGetEquippedSlot(item) != invslot_impl::NO_EQUIP_SLOT;
  if (f.type == ITEM_TYPE_BAG) {
    u32 bagSlot = INV_NO_BAG, count = 0;
    ItemCliGetBagContents(item, &bagSlot, &count);
    f.inBagSlot = bagSlot < ITEM_BAG_SLOTS;
    f.hasContents = count != 0;
    f.equipPack = ItemCliHasInventory() && ItemCliGetBagItemId(INV_BAG_EQUIPMENT_PACK) == item;
  }
  f.owned = GmItemIsOwnedByPlayer(item);
  f.code603 = ItemCliGetCode603(item);
  f.formula = ItemCliGetFormula(item);
  f.toolKind = ItemCliGetCode606(item);
  return f;
}

InvDragVerdict InvSlotJudge(u32 kind, u32 slotFlags, u32 acceptMask, const InvItemFacts& t,
                            const InvItemFacts& d, bool combinable) {
  using namespace invslot_impl;
  InvDragVerdict v = {INV_ACCEPT_NONE, 0};
  const u32 T = t.item, D = d.item;
  if (kind == INV_DRAG_RECORD) {
    v.code = T ? INV_ACCEPT_NONE : INV_ACCEPT_MOVE;
    return v;
  }
  if (In(kind, {INV_DRAG_ITEM, INV_DRAG_BAG_ITEM, INV_DRAG_USE_UPGRADE, INV_DRAG_USE_DYE,
                INV_DRAG_USE_COMBINE, INV_DRAG_USE_TOOL}) &&
      T && t.type == ITEM_TYPE_BAG && t.inBagSlot)
    v.code = INV_ACCEPT_OWN_BAG;
  bool move = false;
  switch (kind) {
    case INV_DRAG_ITEM:
      if ((d.equipMask & acceptMask) && !(slotFlags & INV_SLOT_FLAG_LOCKED)) {
        v.code = INV_ACCEPT_EQUIP;
      } else if ((slotFlags & INV_SLOT_FLAG_MOVES) && D != T &&
                 (!T || !(slotFlags & INV_SLOT_FLAG_NO_WORN) || !d.worn)) {
        move = true;
      }
      break;
    case INV_DRAG_BAG_ITEM:
      if (D != T && (((slotFlags & INV_SLOT_FLAG_EMPTY_BAGS) && !d.hasContents) ||
                     ((slotFlags & INV_SLOT_FLAG_FULL_BAGS) && d.hasContents)))
        move = true;
      break;
    case INV_DRAG_USE_UPGRADE:
      if (T && D && T != D && combinable &&
          (!(d.flags & FLAG_USE_COMBINE_LIMIT) || (t.flags & FLAG_COMBINE_ANY)))
        v.code = INV_ACCEPT_COMBINE;
      break;
    case INV_DRAG_USE_DYE:
      if (T && t.owned)
        v.code = INV_ACCEPT_DYE;
      break;
    case INV_DRAG_USE_COMBINE:
      if (T && D && T != D)
        v.code = INV_ACCEPT_COMBINE_TOOL;
      break;
    case INV_DRAG_USE_TOOL:
      if (T && D && T != D && !(t.flags & FLAG_NO_TOOL) && !In(t.type, {3, 9, 18, 29, 31}) &&
          t.code603 == 46) {
        const u32 k = d.toolKind;
        const bool p = t.formula != ITEM_FORMULA_NONE && k != 6 && !(t.flags & (0x100 | 0x1000));
        if ((!(t.flags & 0x800000) || p) && ((t.flags & 0x4110000) || p))
          v.code = (k == 3 || (p && !(t.flags & 0x4110000) && !(t.flags & 0x420000)))
                       ? INV_ACCEPT_TOOL_UPGRADE
                       : INV_ACCEPT_TOOL;
      }
      break;
    default:
      break;
  }
  if (move) {
    if (t.equipPack && !d.canEquip) {
      v.code = INV_ACCEPT_NONE;
    } else {
      v.code = INV_ACCEPT_MOVE;
      v.candidate = D;
    }
  }
  return v;
}

InvSlotCursor InvSlotCursorFor(u32 kind, s32 code) {
  using namespace invslot_impl;
  const bool ok = code > 0;
  switch (kind) {
    case INV_DRAG_ITEM:
    case INV_DRAG_BAG_ITEM:
      return {ok ? CURSOR_ACCEPT : CURSOR_REFUSE, !ok, false};
    case INV_DRAG_USE_UPGRADE:
    case INV_DRAG_USE_DYE:
    case INV_DRAG_USE_COMBINE:
    case INV_DRAG_USE_TYPE21:
      return {CURSOR_TARGET, !ok, true};
    case INV_DRAG_USE_TOOL:
      if (code == INV_ACCEPT_TOOL)
        return {CURSOR_TOOL_PLAIN, false, false};
      if (code == INV_ACCEPT_OWN_BAG || code == INV_ACCEPT_TOOL_UPGRADE)
        return {CURSOR_TOOL, false, false};
      return {CURSOR_TOOL, true, false};
    default:
      // Other windows' drags (the trade cart's kind 7 among them) pass over
      // the slots too: they show the refused cursor.
      return {CURSOR_REFUSE, true, false};
  }
}

u32 InvSlotKitSound(u32 code603, u32 flags) {
  using namespace invslot_impl;
  const bool f1 = flags & FLAG_KIT_F1, f2 = flags & FLAG_KIT_F2;
  u32 s1 = 144762, s2 = 144762;
  switch (code603) {
    case 2: s1 = 144763; s2 = 144764; break;
    case 5: s1 = 144765; s2 = 144766; break;
    case 15: s1 = 144767; s2 = 144768; break;
    case 26: s1 = 144769; s2 = 144770; break;
    case 27:
    case 32: s1 = 144771; s2 = 144772; break;
    case 35:
    case 36: s1 = 144770; s2 = 144770; break;
    default: break;
  }
  return f1 ? s1 : f2 ? s2 : 144762;
}

u32 InvSlotKitMode(u32 flags) {
  using namespace invslot_impl;
  if (flags & FLAG_KIT_F1)
    return 0;
  if (flags & FLAG_KIT_F2)
    return 1;
  return (flags & FLAG_USE_COMBINE_LIMIT) ? 2 : 3;
}

u32 InvSlotImageFlags(u32 slotFlags, bool dropHighlight, bool mark, u32 background, bool empty) {
  using namespace invslot_impl;
  u32 f = 0;
  if (slotFlags & INV_SLOT_FLAG_LOOK_A)
    f |= 0x40;
  if (slotFlags & INV_SLOT_FLAG_LOOK_B)
    f |= 0x80;
  if (slotFlags & INV_SLOT_FLAG_LOOK_C)
    f |= 0x20;
  if (dropHighlight || (slotFlags & INV_SLOT_FLAG_HIGHLIGHT))
    f |= 0x800;
  if ((slotFlags & INV_SLOT_FLAG_DRAGGING) || mark)
    f |= 0x1000;
  if (slotFlags & INV_SLOT_FLAG_HAND)
    f |= 0x100;
  if (!(f & 0x1000)) {
    if (slotFlags & INV_SLOT_FLAG_DISABLED)
      f |= 6;
    else if (background == BACKGROUND_SELECTED || background == BACKGROUND_ALWAYS)
      f |= 3;
    else if (empty && background != INV_SLOT_BACKGROUND_NONE)
      f |= 1;
  }
  return f;
}

u32 InvSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invslot_impl;
  CSlot* self = UiCtlObjectOf<CSlot>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        static GmCtlItemImageCreate s_create = {0, 0, 0, 0};
        if (info->baseProc)
          *info->baseProc = &GmCtlItemImageProc;
        if (info->baseParam)
          *info->baseParam = &s_create;
      }
      return 0;
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CSlot>(hdr, msg, param, [&](CSlot& o) {
        o.frame = hdr->frameId;
        FrameSetMouseFlags(o.frame, FRAME_MOUSE_DROP, 0);
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_TAKEN);
        FrameRegisterMessage(o.frame, UI_MSG_ICON_CHANGED);
        o.UpdateLook(true);
      });
    case FRAME_MSG_DESTROY: {
      if (self && (self->pointer & 2)) {
        HandleCloseSafe(self->overlay);
        self->overlay = 0;
        FrameDestroyDragFrame();
      }
      return UiCtlObjectDestroy(hdr, msg, param, self);
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case INV_SLOT_MSG_TARGET: {
      const auto* t = static_cast<const InvSlotTarget*>(msg);
      if (!t || !self->item)
        return 0;
      ASSERTMSG(!self->overlay, "!m_dragOverlayTexture");
      HandleCloseSafe(self->overlay);
      self->overlay = t->texture ? HandleDuplicate(reinterpret_cast<HGrTexture>(t->texture)) : 0;
      const u32 item = self->item;
      self->dragKind = t->kind;
      FrameDragBegin(self->frame, 0, FRAME_DRAG_END_ON_PRESS, t->kind, &item, sizeof(item));
      self->pointer |= 2;
      self->SetDragging(true);
      return 0;
    }
    case INV_SLOT_MSG_BACKGROUND:
      self->background = FrameMsgValueOf(msg);
      self->UpdateLook(true);
      return 0;
    case INV_SLOT_MSG_ACCEPT_MASK:
      self->acceptMask = FrameMsgValueOf(msg);
      return 0;
    case INV_SLOT_MSG_FLAGS: {
      const u32 keep = self->flags & INV_SLOT_FLAG_DRAGGING;
      const u32 f = (FrameMsgValueOf(msg) & ~INV_SLOT_FLAG_DRAGGING) | keep;
      if (f != self->flags) {
        self->flags = f;
        self->UpdateLook(false);
      }
      return 0;
    }
    case INV_SLOT_MSG_HOTKEY:
      FrameSendMessage(self->frame, GM_CTL_ITEM_MSG_SET_HOTKEY, msg, nullptr);
      FrameClearContent(self->frame);
      return 0;
    case INV_SLOT_MSG_ITEM:
      self->SetItem(FrameMsgValueOf(msg));
      return 0;
    case INV_SLOT_MSG_MARK:
      self->mark = FrameMsgValueOf(msg) != 0;
      self->UpdateLook(true);
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1))
        self->DrawBackground(done->clientRect);
      break;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = INV_SLOT_WIDTH;
        m->outDims[1] = INV_SLOT_HEIGHT;
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || m->button != 0)
        break;
      if (m->doubleClick) {
        if (self->item) {
          float pt[2] = {m->x, m->y};
          FrameNotify(self->frame, INV_SLOT_NOTIFY_DOUBLE, 0, reinterpret_cast<unsigned_ptr>(pt));
        }
        return 0;
      }
      self->press[0] = m->x;
      self->press[1] = m->y;
      self->pointer |= 1;
      return 0;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || (self->pointer & 3) != 1)
        break;
      const float dx = m->x - self->press[0], dy = m->y - self->press[1];
      if (dx * dx + dy * dy < DRAG_START_SQUARED || !self->item ||
          (self->flags & INV_SLOT_FLAG_LOCKED))
        break;
      const u32 item = self->item;
      GmCtlItemImageCreate image = {DRAG_IMAGE_FLAGS, 0, item, 0};
      const float size[2] = {float(INV_SLOT_WIDTH), float(INV_SLOT_HEIGHT)};
      const float hotspot[2] = {19.5f, 24};
      FrameCreateDragFrame(0, &GmCtlItemImageProc, &image, size, hotspot);
      const bool bag = ItemCliValidate(item) && ItemCliGetData(item)->type == ITEM_TYPE_BAG;
      self->dragKind = bag ? INV_DRAG_BAG_ITEM : INV_DRAG_ITEM;
      FrameDragBegin(self->frame, 0, 0, self->dragKind, &item, sizeof(item));
      self->SetDragging(true);
      self->pointer |= 2;
      return 0;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && (self->pointer & 3) == 1 && m->over) {
        float pt[2] = {m->x, m->y};
        FrameNotify(self->frame, INV_SLOT_NOTIFY_CLICK, 0, reinterpret_cast<unsigned_ptr>(pt));
      }
      if (m && m->button == 0 && !(self->pointer & 2))
        self->pointer = 0;
      break;
    }
    case FRAME_MSG_DRAG_SOURCE: {
      const u32 frame = self->frame;
      self->EndDrag();
      FrameNotify(frame, INV_SLOT_NOTIFY_DRAG_END, 0, 0);
      return 0;
    }
    case FRAME_MSG_DRAG_SOURCE_MOVE: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d)
        return 0;
      const InvSlotCursor c = InvSlotCursorFor(d->kind, d->accept);
      const u32 zero[2] = {0, 0};
      SetFileCursor(self->frame, c.file, zero);
      if (c.overlay && self->overlay)
        FrameSetCursorTexture(self->frame, self->overlay);
      if (c.refusedArt)
        SetFileCursor(FrameGetParent(self->frame), CURSOR_REFUSE_ART, nullptr);
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d)
        return 0;
      const InvDragVerdict v = self->Judge(*d);
      if (d->acceptWord)
        *d->acceptWord = v.code;
      self->candidate = v.candidate;
      const bool highlight = v.code != INV_ACCEPT_NONE;
      if (highlight != self->highlight) {
        self->highlight = highlight;
        self->UpdateLook(true);
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_FOCUS:
      if (FrameMsgValueOf(msg)) {
        FrameSetTimer(self->frame, HOVER_TIMER, HOVER_SECONDS);
      } else {
        FrameKillTimer(self->frame, HOVER_TIMER);
        if (self->highlight) {
          self->highlight = false;
          self->UpdateLook(true);
        }
      }
      break;
    case FRAME_MSG_TIMER: {
      const auto* t = static_cast<const FrameTimerMsg*>(msg);
      if (!t || t->timerId != HOVER_TIMER)
        break;
      FrameKillTimer(self->frame, HOVER_TIMER);
      const InvItemFacts tf = InvItemFactsOf(self->item);
      const bool candidateEquips =
          self->candidate && ItemCliValidate(self->candidate) && ItemCliCanEquip(self->candidate);
      if (!(tf.equipPack && !candidateEquips))
        FrameNotify(self->frame, INV_SLOT_NOTIFY_HOVER, self->item, 0);
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      const u32 frame = self->frame;
      if (d)
        self->Drop(*d);
      if (!FrameIsValid(frame))
        return 0;
      FrameKillTimer(frame, HOVER_TIMER);
      if (self->highlight) {
        self->highlight = false;
        self->UpdateLook(true);
      }
      return 0;
    }
    case UI_MSG_ITEM_TAKEN: {
      const u32* w = static_cast<const u32*>(msg);
      if (w && w[1] == self->item && (self->pointer & 2)) {
        self->EndDrag();
        FrameDragCancel();
      }
      return 0;
    }
    case UI_MSG_ICON_CHANGED: {
      const u32* w = static_cast<const u32*>(msg);
      if (w && w[0] == self->item && self->item)
        FrameClearContent(self->frame);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

namespace {
void (*s_soundProc)(u32) = nullptr;
}

void InvPlaySound(u32 fileId) {
  if (s_soundProc)
    return s_soundProc(fileId);
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

void InvSetSoundProc(void (*proc)(u32 fileId)) {
  s_soundProc = proc;
}
