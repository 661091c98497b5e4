// The bag frame (a grid of item slots for one bag slot), the all-bags
// window and the auxiliary bag window (see inventory.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/trade/cli/tradecli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/uimsg/uimsg.h"

namespace invbag_impl {

constexpr float COLUMN = 41, ROW = 50;
constexpr float SLOT_W = INV_SLOT_WIDTH, SLOT_H = INV_SLOT_HEIGHT;
constexpr u32 COLUMNS = 5;
constexpr u32 CHILD_STYLES = 0x300;
// A bag's slots take bag items without contents and moves, refuse worn
// items while they hold one and show stack counts; items the player can
// interact with get the second look as well.
constexpr u32 SLOT_FLAGS =
    INV_SLOT_FLAG_EMPTY_BAGS | INV_SLOT_FLAG_MOVES | INV_SLOT_FLAG_NO_WORN | INV_SLOT_FLAG_LOOK_C;
constexpr u32 INTERACTION_SLOT_FLAGS = SLOT_FLAGS | INV_SLOT_FLAG_LOOK_A;
constexpr u32 BORDER_ART = 134698;
constexpr u32 USE_TEXTURE_FLAGS = 4, DYE_TEXTURE_FLAGS = 68;
constexpr u32 DYE_TEXTURE = 9079;
constexpr u32 PREF_SLOT_LOOK = 88;
constexpr u32 PREF_CONTINUOUS = 87;
constexpr u32 TOOL_KINDS = 10;
constexpr u32 ANY_SLOT = 255;

u32 SlotsBelow(u32 bagSlot) {
  u32 n = 0;
  for (u32 b = 0; b < bagSlot && b < ITEM_BAG_SLOTS; ++b)
    n += ItemCliGetBagSize(b);
  return n;
}

HGrTexture LoadTexture(u32 fileId, u32 flags) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  return GrTextureCreateFromFile(name, flags);
}

struct CBag {
  u32 bagSlot = INV_NO_BAG;
  u32 frame = 0;
  std::vector<u32> slotItem;

  u32 Slot(u32 index) const { return FrameGetChild(frame, index + INV_BAG_CHILD_FIRST_SLOT); }
  void Fill() {
    slotItem.clear();
    ItemCliGetBagItems(bagSlot, &slotItem);
  }
  void RefreshSlot(u32 index) {
    const u32 slot = Slot(index);
    if (!slot || index >= slotItem.size())
      return;
    FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(slotItem[index]), nullptr);
    const u32 item = slotItem[index];
    const u32 flags = item && ItemCliGetInteraction(item) ? INTERACTION_SLOT_FLAGS : SLOT_FLAGS;
    FrameSendMessage(slot, INV_SLOT_MSG_FLAGS, FrameMsgValue(flags), nullptr);
  }
  void CreateSlots() {
    for (u32 i = 0; i < slotItem.size(); ++i) {
      FrameCreate(frame, CHILD_STYLES, i + INV_BAG_CHILD_FIRST_SLOT, &InvSlotProc, nullptr,
                  nullptr);
      RefreshSlot(i);
    }
  }
  void MarkOffered() {
    u32 gold = 0, count = 0;
    const TradeItem* items = nullptr;
    TradeCliGetOwnOffer(&gold, &count, &items);
    for (u32 i = 0; i < count && items; ++i)
      SetMark(items[i].item, 1);
  }
  void SetMark(u32 item, u32 on) {
    for (u32 i = 0; i < slotItem.size(); ++i)
      if (item && slotItem[i] == item)
        FrameSendMessage(Slot(i), INV_SLOT_MSG_MARK, FrameMsgValue(on), nullptr);
  }
  void UpdateTitle() {
    if (!ItemCliIsEquipSet(bagSlot))
      return;
    const u32 bagItem = ItemCliGetBagItemId(bagSlot);
    const char16_t* name = bagItem ? ItemCliGetName(bagItem, 2, 0) : nullptr;
    FrameSetTitle(frame, name ? name : u"");
    u32 index = 0, osKey = 0;
    if (FrameFindKeyRemap(INV_KEY_BAG_FIRST + bagSlot, &index, &osKey)) {
      const char16_t* text = ConstKeyGetText(osKey);
      FrameSetHotkey(frame, text ? TextLiteral(text).c_str() : u"");
    }
  }
  void RequestMove(u32 slot, u32 item, u32 split) {
    const bool canSplit = split && ItemCliValidate(item) && ItemCliGetQuantity(item) >= 2;
    u32 record[4] = {item, bagSlot, slot, canSplit ? 1u : 0u};
    FrameBroadcastMessage(UI_MSG_INV_MOVE_ITEM, record, nullptr);
  }
  void UseItem(u32 item);
  void DoubleClick(u32 index);
  void Rebuild() {
    Fill();
    FrameDestroyChildren(frame);
    CreateSlots();
    MarkOffered();
    FrameInvalidateLayout(frame);
    FrameUpdateLayout(frame);
    FrameNotify(frame, INV_BAG_NOTIFY_REBUILT, 0, 0);
  }
};

void CBag::UseItem(u32 item) {
  if (!ItemCliValidate(item)) {
    LogPrintfAnsi(2, "inventory: use of an unknown item %u", item);
    return;
  }
  u32 index = u32(slotItem.size());
  while (index > 0 && slotItem[index - 1] != item)
    --index;
  if (!index)
    return;
  --index;
  const u32 type = ItemCliGetData(item)->type;
  const u32 tool = type == 29 ? ItemCliGetCode606(item) : 0;
  if (type == 29 && tool >= TOOL_KINDS) {
    LogPrintfAnsi(2, "inventory: item %u has tool kind %u", item, tool);
    return;
  }
  const InvUseAction a = InvBagUseAction(type, tool);
  if (a.action == INV_USE_REQUEST) {
    ItemCliUseItem(item);
  } else if (a.action == INV_USE_TARGET) {
    HGrTexture texture = 0;
    if (a.kind == INV_DRAG_USE_DYE) {
      texture = LoadTexture(DYE_TEXTURE, DYE_TEXTURE_FLAGS);
      const ItemCliData* d = ItemCliGetData(item);
      if (texture && !ConstItemColorIsDefault(d->color, d->flags)) {
        float adjust[5] = {};
        ConstItemColorGetTexture(d->color, d->flags, d->colorVariant, adjust);
        GrTextureAdjustColor(texture, adjust[0], adjust[1], adjust[2], adjust[3], adjust[4]);
      }
    } else if (a.texture) {
      texture = LoadTexture(a.texture, USE_TEXTURE_FLAGS);
    }
    InvSlotTarget target = {a.kind, reinterpret_cast<void*>(texture)};
    FrameSendMessage(Slot(index), INV_SLOT_MSG_TARGET, &target, nullptr);
    HandleCloseSafe(texture);
  }
  if (a.sound)
    InvPlaySound(a.sound);
}

void CBag::DoubleClick(u32 index) {
  if (index >= slotItem.size()) {
    LogPrintfAnsi(2, "inventory: slot %u outside bag slot %u", index, bagSlot);
    return;
  }
  const u32 item = slotItem[index];
  if (!item || !ItemCliValidate(item))
    return;
  const ItemCliData* d = ItemCliGetData(item);
  if (d->flags & 0x1000000) {
    UseItem(item);
  } else if (ItemCliCanEquip(item)) {
    u32 agent = CharCliAgentGetControlled();
    FrameBroadcastMessage(UI_MSG_INV_QUERY_AGENT, nullptr, &agent);
    u32 record[2] = {item, agent};
    FrameBroadcastMessage(UI_MSG_INV_EQUIP_ITEM, record, nullptr);
  } else if (d->type == ITEM_TYPE_BAG) {
    ItemCliEquipBag(item, u32(-1));
  }
}

const u32 BAG_MESSAGES[] = {UI_MSG_ITEM_BAG_COMPACTED, UI_MSG_ITEM_BAG_SLOTS_SWAPPED,
                            UI_MSG_ITEM_BAG_DETACHED,  UI_MSG_ITEM_BAG_RESIZED,
                            UI_MSG_ITEM_PUT,           UI_MSG_ITEM_TAKEN,
                            UI_MSG_ITEM_CHANGED,       UI_MSG_TRADE_ITEM_ADDED,
                            UI_MSG_TRADE_ITEM_REMOVED, UI_MSG_PREF_FLAG_CHANGED};

}  // namespace invbag_impl

InvBagGeometry InvBagMeasure(u32 styles, float availWidth, u32 slots, u32 slotsBelow) {
  using namespace invbag_impl;
  InvBagGeometry g = {};
  g.columns = COLUMNS;
  if (styles & INV_BAG_STYLE_WIDE) {
    const u32 fit = availWidth > 0 ? u32(availWidth / COLUMN) : 0;
    g.columns = std::max(fit, COLUMNS);
  }
  g.offset = (styles & INV_BAG_STYLE_CONTINUOUS) ? slotsBelow % g.columns : 0;
  const s32 n = s32(slots) - (g.offset ? s32(g.columns - g.offset) : 0);
  g.rows = n <= 0 ? 0 : (u32(n) + g.columns - 1) / g.columns;
  g.width = float(g.columns) * COLUMN + 6;
  g.height = g.rows ? float(g.rows) * ROW + ((styles & INV_BAG_STYLE_CONTINUOUS) ? 0 : 6) : 1;
  return g;
}

void InvBagSlotPos(u32 styles, const InvBagGeometry& g, float height, u32 index, float out[2]) {
  using namespace invbag_impl;
  float top = 4;
  if (styles & INV_BAG_STYLE_CONTINUOUS)
    top = g.offset ? 0 : 2;
  const float firstY = height - top - (g.offset ? 0 : SLOT_H);
  const u32 cell = index + g.offset;
  const u32 row = cell / g.columns, column = cell % g.columns;
  out[0] = 4 + COLUMN * float(column);
  out[1] = firstY - ROW * float(row);
}

InvUseAction InvBagUseAction(u32 itemType, u32 toolKind) {
  switch (itemType) {
    case 8: return {INV_USE_TARGET, INV_DRAG_USE_UPGRADE, 111825, 0};
    case 9:
    case 31:
    case 33:
    case 34:
    case 43: return {INV_USE_REQUEST, 0, 0, 0};
    case 10: return {INV_USE_TARGET, INV_DRAG_USE_DYE, 9079, 91633};
    case 21: return {INV_USE_TARGET, INV_DRAG_USE_TYPE21, 9079, 0};
    case 29:
      switch (toolKind) {
        case 1: return {INV_USE_TARGET, INV_DRAG_USE_COMBINE, 152353, 91621};
        case 2:
        case 3:
        case 6: return {INV_USE_TARGET, INV_DRAG_USE_TOOL, 0, 91621};
        case 7: return {INV_USE_REQUEST, 0, 0, 91621};
        default: return {INV_USE_TARGET, INV_DRAG_USE_COMBINE, 111825, 91621};
      }
    default: return {INV_USE_NOTHING, 0, 0, 0};
  }
}

u32 InvBagProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invbag_impl;
  CBag* self = UiCtlObjectOf<CBag>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CBag>(hdr, msg, param, [&](CBag& o) {
        o.frame = hdr->frameId;
        o.bagSlot = msg ? FrameMsgValueOf(*static_cast<void**>(msg)) : 0;
        FrameSetMouseFlags(o.frame, 0, u32(-1));
        o.Fill();
        o.CreateSlots();
        o.UpdateTitle();
        for (u32 m : BAG_MESSAGES)
          FrameRegisterMessage(o.frame, m);
        o.MarkOffered();
        if (!(hdr->styles & INV_BAG_STYLE_NO_ART))
          FrameAddClass(o.frame, &UiCtlTitledPanelProc, 0);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const u32* w = static_cast<const u32*>(msg);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 0x20) && !(hdr->styles & INV_BAG_STYLE_CONTINUOUS)) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(BORDER_ART, name);
        FrameAddArtBorder(self->frame, done->clientRect, name, Coord2u{32, 32}, 7, 0, 5, nullptr);
      }
      break;
    }
    case FRAME_MSG_KEY_REMAP:
      self->UpdateTitle();
      break;
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        return 0;
      const InvBagGeometry g = InvBagMeasure(hdr->styles, m->availWidth, u32(self->slotItem.size()),
                                             SlotsBelow(self->bagSlot));
      m->outDims[0] = g.width;
      m->outDims[1] = g.height;
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        const InvBagGeometry g = InvBagMeasure(hdr->styles, width, u32(self->slotItem.size()),
                                               SlotsBelow(self->bagSlot));
        const float size[2] = {SLOT_W, SLOT_H};
        for (u32 i = 0; i < self->slotItem.size(); ++i) {
          float pos[2];
          InvBagSlotPos(hdr->styles, g, height, i, pos);
          if (const u32 slot = self->Slot(i))
            FrameSetRect(slot, pos, size);
        }
      });
    case INV_BAG_MSG_DROP: {
      const auto* r = static_cast<const InvMoveRecord*>(msg);
      if (r)
        self->RequestMove(ANY_SLOT, r->item, r->split);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != self->frame || n->childId < INV_BAG_CHILD_FIRST_SLOT)
        break;
      const u32 index = n->childId - INV_BAG_CHILD_FIRST_SLOT;
      switch (n->notifyId) {
        case INV_SLOT_NOTIFY_RECORD:
          if (n->param) {
            const u32* rec = reinterpret_cast<const u32*>(n->param);
            ItemCliMoveToBagSlot(rec[0], rec[1], s32(self->bagSlot), index);
          }
          return 0;
        case INV_SLOT_NOTIFY_DOUBLE:
          self->DoubleClick(index);
          return 0;
        case INV_SLOT_NOTIFY_MOVE:
          if (n->param) {
            const auto* r = reinterpret_cast<const InvMoveRecord*>(n->param);
            self->RequestMove(index, r->item, r->split);
          }
          return 0;
        case INV_SLOT_NOTIFY_DRAG_END:
          FrameNotify(self->frame, INV_BAG_NOTIFY_DRAG_END, 0, 0);
          return 0;
      }
      return 0;
    }
    case UI_MSG_ITEM_BAG_COMPACTED:
      if (w && w[1] == self->bagSlot) {
        self->Fill();
        for (u32 i = 0; i < self->slotItem.size(); ++i)
          self->RefreshSlot(i);
      }
      return 0;
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
      if (w && (w[1] == self->bagSlot || w[2] == self->bagSlot))
        FrameDestroy(self->frame);
      return 0;
    case UI_MSG_ITEM_BAG_DETACHED:
      if (w && w[1] == self->bagSlot)
        FrameDestroy(self->frame);
      return 0;
    case UI_MSG_ITEM_BAG_RESIZED:
      if (w && w[1] == self->bagSlot)
        self->Rebuild();
      return 0;
    case UI_MSG_ITEM_PUT:
    case UI_MSG_ITEM_TAKEN:
      if (w && w[2] == self->bagSlot) {
        if (w[3] >= self->slotItem.size()) {
          LogPrintfAnsi(2, "inventory: slot %u outside bag slot %u", w[3], self->bagSlot);
          return 0;
        }
        self->slotItem[w[3]] = hdr->msgId == UI_MSG_ITEM_PUT ? w[1] : 0;
        self->RefreshSlot(w[3]);
      }
      return 0;
    case UI_MSG_ITEM_CHANGED:
      if (w) {
        self->Fill();
        for (u32 i = 0; i < self->slotItem.size(); ++i)
          if (self->slotItem[i] == w[0]) {
            FrameSendMessage(self->Slot(i), INV_SLOT_MSG_ITEM, FrameMsgValue(0), nullptr);
            self->RefreshSlot(i);
          }
      }
      return 0;
    case UI_MSG_TRADE_ITEM_ADDED:
    case UI_MSG_TRADE_ITEM_REMOVED:
      if (w)
        self->SetMark(w[0], hdr->msgId == UI_MSG_TRADE_ITEM_ADDED ? 1 : 0);
      return 0;
    case UI_MSG_PREF_FLAG_CHANGED:
      if (w && w[0] == PREF_SLOT_LOOK)
        for (u32 i = 0; i < self->slotItem.size(); ++i)
          FrameClearContent(self->Slot(i));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the all-bags window ----------------------------------------------------

namespace invbag_impl {

struct CAggregate {
  u32 frame = 0;
  void Rebuild() {
    FrameDestroyChildren(frame);
    const bool continuous = PrefGetFlag(PREF_CONTINUOUS) != 0;
    for (u32 b = 0; b < 4; ++b) {
      if (!ItemCliGetBagId(s32(b)))
        continue;
      const u32 styles = CHILD_STYLES | (continuous ? 0x7000u : 0x2000u);
      FrameCreate(frame, styles, b, &InvBagProc, reinterpret_cast<void*>(unsigned_ptr(b)),
                  nullptr);
    }
    FrameInvalidateLayout(frame);
  }
};

const u32 AGGREGATE_MESSAGES[] = {UI_MSG_ITEM_BAG_ATTACHED, UI_MSG_ITEM_BAG_SLOTS_SWAPPED,
                                  UI_MSG_ITEM_BAG_DETACHED, UI_MSG_INV_BAGS_CHANGED,
                                  UI_MSG_PREF_FLAG_CHANGED};

}  // namespace invbag_impl

u32 InvAggregateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invbag_impl;
  CAggregate* self = UiCtlObjectOf<CAggregate>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CAggregate>(hdr, msg, param, [&](CAggregate& o) {
        o.frame = hdr->frameId;
        FrameSetMouseFlags(o.frame, FRAME_MOUSE_DROP, 0);
        const u32 def[2] = {240, 200}, limits[2] = {665, 765};
        FrameSetDefSize(o.frame, def);
        FrameSetSizeLimits(o.frame, limits);
        for (u32 m : AGGREGATE_MESSAGES)
          FrameRegisterMessage(o.frame, m);
        o.Rebuild();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        const bool continuous = PrefGetFlag(PREF_CONTINUOUS) != 0;
        float margins[4] = {0, 0, width, height};
        for (u32 b = 0; b < 4; ++b) {
          const u32 bag = FrameGetChild(self->frame, b);
          if (!bag)
            continue;
          FrameMarginsPlaceChild(bag,
                                 FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_Y,
                                 margins, nullptr);
          if (!continuous)
            margins[3] -= 4;
        }
      });
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        return 0;
      const bool continuous = PrefGetFlag(PREF_CONTINUOUS) != 0;
      float height = 0, width = 0;
      bool any = false;
      for (u32 b = 0; b < 4; ++b) {
        const u32 bag = FrameGetChild(self->frame, b);
        if (!bag)
          continue;
        float out[2] = {};
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(out, bag, avail);
        width = std::max(width, out[0]);
        height += out[1] + (continuous ? 0 : 4);
        any = true;
      }
      if (any && !continuous)
        height -= 4;
      m->outDims[0] = width;
      m->outDims[1] = std::max(height, 0.0f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId == INV_BAG_NOTIFY_REBUILT && FrameGetParent(n->frameId) == self->frame)
        FrameInvalidateLayout(self->frame);
      return 0;
    }
    case UI_MSG_PREF_FLAG_CHANGED:
      if (msg && *static_cast<const u32*>(msg) == PREF_CONTINUOUS)
        self->Rebuild();
      return 0;
    case UI_MSG_ITEM_BAG_ATTACHED:
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
    case UI_MSG_ITEM_BAG_DETACHED:
    case UI_MSG_INV_BAGS_CHANGED:
      self->Rebuild();
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the auxiliary bag window -----------------------------------------------

namespace invbag_impl {

constexpr u32 AUX_COLUMNS = 4;
constexpr u32 AUX_ACCEPT_TEXT = 803;
constexpr u32 AUX_NO_DROPS = 0x800;

struct CAux {
  u32 frame = 0;
  u32 waiting = 0;
  std::vector<u32> items;
};

}  // namespace invbag_impl

u32 InvAuxiliaryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invbag_impl;
  CAux* self = UiCtlObjectOf<CAux>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CAux>(hdr, msg, param, [&](CAux& o) {
        o.frame = hdr->frameId;
        o.waiting = ItemCliGetBagItemCount(ITEM_BAG_SLOT_AUX);
        ItemCliGetBagItems(ITEM_BAG_SLOT_AUX, &o.items);
        for (u32 i = 0; i < o.items.size(); ++i) {
          const u32 slot = FrameCreate(o.frame, CHILD_STYLES, i + 1, &InvSlotProc, nullptr, nullptr);
          FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(o.items[i]), nullptr);
          FrameSendMessage(slot, INV_SLOT_MSG_FLAGS, FrameMsgValue(AUX_NO_DROPS), nullptr);
        }
        const u32 button = FrameCreate(o.frame, 0x20000 | CHILD_STYLES, 0, &UiCtlBtnProc, nullptr,
                                       u"AcceptAll");
        const std::u16string label = TextEncode(AUX_ACCEPT_TEXT);
        FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                         nullptr);
        FrameSetClassFlags(button, &UiCtlBtnProc, UI_BTN_FLAG_SMALL, 0);
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_TAKEN);
        FrameSetForm(o.frame, u"Inventory-Aux");
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float, float height) {
        const float size[2] = {SLOT_W, SLOT_H};
        for (u32 i = 0; i < self->items.size(); ++i) {
          const float pos[2] = {COLUMN * float(i % AUX_COLUMNS),
                                height - SLOT_H - ROW * float(i / AUX_COLUMNS)};
          if (const u32 slot = FrameGetChild(self->frame, i + 1))
            FrameSetRect(slot, pos, size);
        }
      });
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        return 0;
      const u32 rows = u32(self->items.size() + AUX_COLUMNS - 1) / AUX_COLUMNS;
      float button[2] = {};
      const float avail[2] = {m->availWidth, m->availHeight};
      FrameMeasure(button, FrameGetChild(self->frame, 0), avail);
      m->outDims[0] = std::max(COLUMN * AUX_COLUMNS, button[0]);
      m->outDims[1] = ROW * float(rows) + button[1];
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == 0 && n->notifyId == 6 && FrameGetParent(n->frameId) == self->frame &&
          self->waiting)
        ItemCliAcceptAllAux(ITEM_BAG_SLOT_AUX);
      return 0;
    }
    case UI_MSG_ITEM_TAKEN: {
      const u32* w = static_cast<const u32*>(msg);
      if (!w || w[2] != ITEM_BAG_SLOT_AUX)
        return 0;
      for (u32 i = 0; i < self->items.size(); ++i)
        if (self->items[i] == w[1]) {
          self->items[i] = 0;
          FrameSendMessage(FrameGetChild(self->frame, i + 1), INV_SLOT_MSG_ITEM, FrameMsgValue(0),
                           nullptr);
        }
      if (self->waiting)
        --self->waiting;
      if (!self->waiting)
        FrameDestroy(self->frame);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
