// The trade cart and its slots.
#include "game/ui/game/gmtradecart.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grsolid.h"
#include "base/rtl/handle.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmitemsplit.h"
#include "game/ui/game/marketplace/marpconfirmremoval.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmtradecart_impl {

constexpr u32 SUMMARY_LAYER = 21;
constexpr u32 DISABLED_LAYER = 8;
constexpr s32 VEIL_FRAME_LAYER = 22;  // above the slots and the summary (21)
constexpr u32 DISABLED_COLOUR = 0x80FFFFFF;
constexpr u32 VEIL_MATERIAL_FLAGS = 0x3E0;
constexpr u32 ITEM_DATA_FLAG_NO_TRADE = 0x100;
constexpr u32 NAME_FLAGS = 255;
constexpr u32 SLOT_FLAGS = 32;
constexpr u32 SLOT_FLAG_DRAG_OVER = 0x800;
constexpr u32 SLOT_FLAG_DRAGGED = 0x1000;
constexpr float SLOT_WIDTH = 52;
constexpr float SLOT_HEIGHT = 64;
constexpr float DRAG_WIDTH = 39;
constexpr float DRAG_HEIGHT = 48;
constexpr float DRAG_START_SQUARED = 9;
constexpr u32 DRAG_IMAGE_FLAGS = 42;
constexpr u32 REASON_TRADE = 9;

// Slot notifications to the list, forwarded to the cart.
constexpr u32 SLOT_ASK_DISABLED = 6;
constexpr u32 SLOT_ASK_NOT_IN_CART = 7;
constexpr u32 SLOT_TAKE = 8;  // value: an item to add, or 0 to take the slot's item out
constexpr u32 LIST_NOTIFY_SLOT = 6;

// What a slot asks through the list: {slot code, code, value, out word}.
struct SlotAsk {
  u32 slot;
  u32 code;
  u32 value;
  u32 out;
};

u32 SlotListProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The disabled look: a child above the slots (children draw over their
// parent) covering the cart but the summary's strip with a half-white quad;
// shown only while the cart is disabled, it takes no mouse input.
constexpr u32 CHILD_DISABLED_VEIL = 3;
HGrMaterial s_veilMaterial = nullptr;
u32 VeilProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      const u32 colour = DISABLED_COLOUR;
      s_veilMaterial = GrMaterialCreateColorEx(&colour, VEIL_MATERIAL_FLAGS, 0);
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_veilMaterial);
      s_veilMaterial = nullptr;
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && s_veilMaterial && (done->invalidLayers & (1u << DISABLED_LAYER))) {
        const float uvPos[2] = {0, 0}, uvDims[2] = {1, 1};
        FrameAddModelContent(hdr->frameId, done->clientRect, s_veilMaterial, uvPos, uvDims,
                             DISABLED_LAYER, nullptr);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

struct CCart;
std::map<u32, CCart*>& Carts() {
  static std::map<u32, CCart*> s_carts;
  return s_carts;
}

void SetArtCursor(u32 frame, u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  FrameSetCursorFile(frame, name);
}

u32 SlotItem(u32 slot) {
  u32 item = 0;
  if (slot)
    FrameSendMessage(slot, GM_CTL_ITEM_MSG_GET_ITEM, nullptr, &item);
  return item;
}
u32 SlotCount(u32 slot) {
  u32 count = 0;
  if (slot)
    FrameSendMessage(slot, GM_CTL_ITEM_MSG_GET_STACK, nullptr, &count);
  return count;
}
void SlotSet(u32 slot, u32 item, u32 count) {
  if (!slot)
    return;
  GmCtlItemImageItem record = {0, item, 0};
  FrameSendMessage(slot, GM_CTL_ITEM_MSG_SET_ITEM, &record, nullptr);
  if (item)
    FrameSendMessage(slot, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(count), nullptr);
}

struct CCart {
  u32 frame = 0;
  bool locked = false;
  bool playerMark = false;
  bool disabled = false;
  u32 used = 0;

  u32 List() const { return FrameGetChild(frame, GM_TRADE_CART_CHILD_LIST); }
  u32 Slot(u32 code) const { return FrameGetChild(List(), code); }

  void Create() {
    disabled = FrameTestStyles(frame, GM_TRADE_CART_STYLE_DISABLED) != 0;
    const u32 summary = FrameCreate(frame, 0x300, GM_TRADE_CART_CHILD_SUMMARY, &CtlTextMlProc,
                                    nullptr, nullptr);
    FrameSetLayer(summary, SUMMARY_LAYER);
    FrameCreate(frame, 0x300, GM_TRADE_CART_CHILD_LIST, &SlotListProc, nullptr, nullptr);
    const u32 veil = FrameCreate(frame, 0, CHILD_DISABLED_VEIL, &VeilProc, nullptr, nullptr);
    FrameSetMouseFlags(veil, 0, 0xFFFFFFFF);
    FrameSetLayer(veil, VEIL_FRAME_LAYER);
    FrameShow(veil, disabled);
    FrameRegisterMessage(frame, UI_MSG_ITEM_TAKEN);
    FrameRegisterMessage(frame, UI_MSG_ITEM_CHANGED);
    FrameRegisterMessage(frame, UI_MSG_ICON_CHANGED);
    RemoveAll();
    Summary();
  }

  s32 Find(u32 item) const {
    for (u32 i = 0; i < used; ++i)
      if (SlotItem(Slot(i)) == item)
        return s32(i);
    return -1;
  }

  void Add(u32 item, u32 quantity, bool byPlayer) {
    ASSERTMSG(!byPlayer || !disabled, "!playerAdded || !m_isDisabled");
    if (used >= GM_TRADE_CART_SLOTS || !item)
      return;
    if (!quantity) {
      if (!ItemCliValidate(item)) {
        LogPrintfAnsi(1, "Trade cart: unknown item %u not added", item);
        return;
      }
      const u32 stack = ItemCliGetQuantity(item);
      if (stack > 1) {
        if (const u32 old = FrameGetChild(frame, GM_TRADE_CART_CHILD_SPLIT))
          FrameDestroy(old);
        GmItemSplitParams create = {item, GM_TRADE_CART_TEXT_SPLIT_OK,
                                    GM_TRADE_CART_TEXT_SPLIT_PROMPT};
        if (const u32 split = FrameCreate(frame, 0, GM_TRADE_CART_CHILD_SPLIT, &GmItemSplitProc,
                                          &create, nullptr))
          FrameAddClass(split, &UiCtlDlgProc, 0);
        return;
      }
      quantity = 1;
    }
    const u32 slot = Slot(used);
    ASSERTMSG(slot, "slot");
    if (!slot)
      return;
    if (quantity > ITEM_STACK_SIZE_MAX)
      LogPrintfAnsi(1, "Trade cart: a stack of %u of item %u shows %u", quantity, item,
                    ITEM_STACK_SIZE_MAX);
    SlotSet(slot, item, std::min(quantity, ITEM_STACK_SIZE_MAX));
    ++used;
    if (byPlayer) {
      playerMark = true;
      const u32 words[2] = {item, quantity};
      FrameNotify(frame, GM_TRADE_CART_NOTIFY_ADDED, item, reinterpret_cast<unsigned_ptr>(words));
    }
    Summary();
  }

  // The player adds by dragging: the marketplace asks first for a listed
  // item.
  void AddDragged(u32 item) {
    if (MarpIsItemListed(item)) {
      if (const u32 old = FrameGetChild(frame, GM_TRADE_CART_CHILD_CONFIRM))
        FrameDestroy(old);
      MarpConfirmRemovalParams create = {item, 0, REASON_TRADE};
      FrameCreate(frame, 0, GM_TRADE_CART_CHILD_CONFIRM, &MarpConfirmRemovalProc, &create,
                  nullptr);
      return;
    }
    Add(item, 0, true);
  }

  bool TakeOut(u32 code, bool notify) {
    const u32 slot = Slot(code);
    const u32 item = SlotItem(slot);
    if (locked || !item)
      return false;
    const u32 count = SlotCount(slot);
    SlotSet(slot, 0, 0);
    if (used)
      --used;
    if (notify) {
      const u32 words[2] = {item, count};
      FrameNotify(frame, GM_TRADE_CART_NOTIFY_REMOVED, item,
                  reinterpret_cast<unsigned_ptr>(words));
    }
    Summary();
    return true;
  }

  void TakeOutAndCloseUp(u32 code) {
    if (!FrameIsValid(frame) || !TakeOut(code, true))
      return;
    for (u32 next = code + 1; next < GM_TRADE_CART_SLOTS; ++next) {
      const u32 from = Slot(next);
      const u32 item = SlotItem(from);
      if (!item)
        break;
      const u32 count = SlotCount(from);
      ASSERTMSG(count, "stackCount");
      SlotSet(Slot(next - 1), item, count);
      SlotSet(from, 0, 0);
    }
    Summary();
  }

  void RemoveAll() {
    for (u32 code = GM_TRADE_CART_SLOTS; code-- > 0;)
      TakeOut(code, true);
  }

  void RemoveLast() {
    if (used)
      TakeOut(used - 1, false);
  }

  void ItemChanged(u32 item) {
    const s32 at = Find(item);
    if (at >= 0) {
      if (ItemCliIsIdentified(item)) {
        TakeOutAndCloseUp(u32(at));
      } else {
        const u32 slot = Slot(u32(at));
        SlotSet(slot, item, SlotCount(slot));
      }
    }
    Summary();
  }

  void Summary() {
    const u32 summary = FrameGetChild(frame, GM_TRADE_CART_CHILD_SUMMARY);
    if (!summary)
      return;
    TextBuffer text;
    TextEncodeToBuffer(&text, 1);
    const std::u16string separator = TextLiteral(u". ");
    bool first = true;
    for (u32 i = 0; i < GM_TRADE_CART_SLOTS; ++i) {
      const u32 slot = Slot(i);
      const u32 item = SlotItem(slot);
      if (!item)
        continue;
      const u32 count = SlotCount(slot);
      const char16_t* name = nullptr;
      if (ItemCliValidate(item))
        ItemCliGetNameAndDescription(item, NAME_FLAGS, count, 0, &name, nullptr);
      const std::u16string nameCoded = name ? name : TextEncode(1);
      if (!first)
        TextAppendToBufferParams(&text, 8, TEXT_PARAM_STR1, separator.c_str());
      first = false;
      if (count <= 1)
        TextAppendToBufferParams(&text, GM_TRADE_CART_TEXT_ONE, TEXT_PARAM_CODED1,
                                 nameCoded.c_str());
      else
        TextConcatCoded(&text, nameCoded.c_str());
    }
    CtlTextMlSetCodedText(summary, text.Ptr());
  }

  void SetDisabled(bool flag) {
    if (flag == disabled)
      return;
    disabled = flag;
    FrameShow(FrameGetChild(frame, CHILD_DISABLED_VEIL), disabled);
  }

  // Whether an item dragged onto the cart is taken.
  bool Accepts(u32 kind, u32 item) const {
    if (disabled || (kind != GM_DRAG_ITEM && kind != GM_DRAG_BAG_ITEM) || !ItemCliValidate(item))
      return false;
    if (!ItemCliIsEquipSet(ItemCliGetItemBagSlot(item)))
      return false;
    const ItemCliData* data = ItemCliGetData(item);
    if (!data || (data->flags & ITEM_DATA_FLAG_NO_TRADE))
      return false;
    if (kind == GM_DRAG_BAG_ITEM) {
      u32 bagSlot = ITEM_BAG_SLOTS, contents = 0;
      ItemCliGetBagContents(item, &bagSlot, &contents);
      if (bagSlot != ITEM_BAG_SLOTS)
        return false;
    }
    return Find(item) < 0;
  }

  void OnSlot(SlotAsk* ask) {
    switch (ask->code) {
      case SLOT_ASK_DISABLED:
        ask->out = disabled ? 1 : 0;
        break;
      case SLOT_ASK_NOT_IN_CART:
        ask->out = Find(ask->value) < 0 ? 1 : 0;
        break;
      case SLOT_TAKE:
        if (disabled)
          break;
        if (ask->value)
          AddDragged(ask->value);
        else
          TakeOutAndCloseUp(ask->slot);
        break;
    }
  }

  float HalfLine() const { return FrameGetLineHeight(frame) / 2; }

  void Layout(float width, float height) {
    const float h = HalfLine();
    float margins[4] = {0, 0, width, height};
    FrameMarginsApply(h, FRAME_MARGINS_EDGE_FLAGS, margins);
    FrameMarginsParams summary = {};
    FrameMarginsPlaceChild(FrameGetChild(frame, GM_TRADE_CART_CHILD_SUMMARY),
                           FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_Y,
                           margins, &summary);
    FrameMarginsApply(h, FRAME_MARGINS_BOTTOM, margins);
    FrameMarginsPlaceChild(List(), FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_BOTTOM, margins,
                           nullptr);
    // The veil leaves out the summary's height plus h at the summary's side.
    const float strip = summary.outHeight + h;
    if (const u32 veil = FrameGetChild(frame, CHILD_DISABLED_VEIL)) {
      const float pos[2] = {0, std::min(strip, height)};
      const float size[2] = {width, std::max(0.0f, height - pos[1])};
      FrameSetRect(veil, pos, size);
    }
  }

  void Measure(float out[2]) const {
    const float h = HalfLine();
    float list[2] = {};
    const float big[2] = {100000, 100000};
    FrameMeasure(list, List(), big);
    float summary[2] = {};
    const float avail[2] = {list[0], 100000};
    FrameMeasure(summary, FrameGetChild(frame, GM_TRADE_CART_CHILD_SUMMARY), avail);
    out[0] = list[0] + 2 * h;
    out[1] = summary[1] + list[1] + 3 * h;
  }
};

// ---- the slot list and the slots ----------------------------------------------------

// The list: the seven slots in one row from the left; it forwards their
// questions to the cart.
u32 SlotListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      for (u32 code = 0; code < GM_TRADE_CART_SLOTS; ++code)
        FrameCreate(hdr->frameId, 0, code, &GmTradeCartSlotProc, nullptr, nullptr);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->frameId != hdr->frameId && n->childId < GM_TRADE_CART_SLOTS && n->param) {
        FrameNotify(hdr->frameId, LIST_NOTIFY_SLOT, n->value, n->param);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      float margins[4] = {0, 0, l ? l->width : 0, l ? l->height : 0};
      for (u32 code = 0; code < GM_TRADE_CART_SLOTS; ++code)
        FrameMarginsPlaceChild(FrameGetChild(hdr->frameId, code),
                               FRAME_MARGINS_LEFT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_X,
                               margins, nullptr);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        return 0;
      const float big[2] = {100000, 100000};
      for (u32 code = 0; code < GM_TRADE_CART_SLOTS; ++code) {
        float out[2] = {};
        if (const u32 slot = FrameGetChild(hdr->frameId, code))
          FrameMeasure(out, slot, big);
        m->outDims[0] += out[0];
        m->outDims[1] = std::max(m->outDims[1], out[1]);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

struct CSlot {
  u32 frame = 0;
  float press[2] = {0, 0};
  u32 state = 0;  // bit 0 pressed, bit 1 dragging
  u32 flags = SLOT_FLAGS;

  u32 Ask(u32 code, u32 value) {
    SlotAsk ask = {FrameGetChildId(frame), code, value, 0};
    FrameNotify(frame, code, value, reinterpret_cast<unsigned_ptr>(&ask));
    return ask.out;
  }
  void SetFlags(u32 set, u32 clear) {
    const u32 next = (flags | set) & ~clear;
    if (next == flags)
      return;
    flags = next;
    FrameSendMessage(frame, GM_CTL_ITEM_MSG_SET_FLAGS, FrameMsgValue(flags), nullptr);
  }
  bool Acceptable(u32 kind, const void* data) {
    if ((kind != GM_DRAG_ITEM && kind != GM_DRAG_BAG_ITEM) || !data)
      return false;
    u32 item = 0;
    std::memcpy(&item, data, sizeof(item));
    const u32 cart = FrameGetParent(FrameGetParent(frame));
    return GmTradeCartAccepts(cart, kind, item);
  }
};

}  // namespace gmtradecart_impl

// ---- public ---------------------------------------------------------------------------

u32 GmTradeCartGetUsed(u32 cart) {
  using namespace gmtradecart_impl;
  auto it = Carts().find(cart);
  return it == Carts().end() ? 0 : it->second->used;
}

u32 GmTradeCartGetItem(u32 cart, u32 slot, u32* count) {
  using namespace gmtradecart_impl;
  auto it = Carts().find(cart);
  const u32 frame = it == Carts().end() || slot >= GM_TRADE_CART_SLOTS ? 0 : it->second->Slot(slot);
  if (count)
    *count = frame && SlotItem(frame) ? SlotCount(frame) : 0;
  return SlotItem(frame);
}

bool GmTradeCartHasPlayerMark(u32 cart) {
  using namespace gmtradecart_impl;
  auto it = Carts().find(cart);
  return it != Carts().end() && it->second->playerMark;
}

bool GmTradeCartAccepts(u32 cart, u32 kind, u32 item) {
  using namespace gmtradecart_impl;
  auto it = Carts().find(cart);
  return it != Carts().end() && it->second->Accepts(kind, item);
}

u32 GmTradeCartProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtradecart_impl;
  CCart* self = UiCtlObjectOf<CCart>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ASSERTMSG(!self, "!obj");
      auto* object = new CCart;
      object->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(object);
      Carts()[hdr->frameId] = object;
      object->Create();
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ASSERTMSG(self, "obj");
      Carts().erase(hdr->frameId);
      delete self;
      *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_TRADE_CART_MSG_ADD:
      if (const auto* words = static_cast<const u32*>(msg))
        self->Add(words[0], words[1], false);
      return 0;
    case GM_TRADE_CART_MSG_CLEAR_MARK:
      if (self->used)
        self->playerMark = false;
      return 0;
    case GM_TRADE_CART_MSG_REMOVE_ALL:
      self->RemoveAll();
      return 0;
    case GM_TRADE_CART_MSG_REMOVE_LAST:
      self->RemoveLast();
      return 0;
    case GM_TRADE_CART_MSG_SET_DISABLED:
      self->SetDisabled(FrameMsgValueOf(msg) != 0);
      return 0;
    case GM_TRADE_CART_MSG_SET_LOCKED:
      self->locked = FrameMsgValueOf(msg) != 0;
      return 0;
    case UI_MSG_ITEM_TAKEN: {
      u32 words[2] = {};
      if (msg)
        std::memcpy(words, msg, sizeof(words));
      const s32 at = self->Find(words[1]);
      if (words[1] && at >= 0)
        self->TakeOutAndCloseUp(u32(at));
      return 0;
    }
    case UI_MSG_ITEM_CHANGED:
    case UI_MSG_ICON_CHANGED: {
      u32 item = 0;
      if (msg)
        std::memcpy(&item, msg, sizeof(item));
      if (item)
        self->ItemChanged(item);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->frameId == hdr->frameId)
        break;
      if (n->childId == GM_TRADE_CART_CHILD_LIST && n->notifyId == LIST_NOTIFY_SLOT && n->param) {
        self->OnSlot(reinterpret_cast<SlotAsk*>(n->param));
        return 0;
      }
      if (n->childId == GM_TRADE_CART_CHILD_SPLIT && n->notifyId == GM_ITEM_SPLIT_NOTIFY_OK &&
          n->param) {
        const auto* result = reinterpret_cast<const GmItemSplitResult*>(n->param);
        if (!self->disabled && result->count)
          self->Add(result->item, result->count, true);
        return 0;
      }
      if (n->childId == GM_TRADE_CART_CHILD_CONFIRM && n->notifyId == MARP_NOTIFY_OK) {
        if (ItemCliValidate(n->value))
          ItemCliUnequipItem(n->value);
        return 0;
      }
      break;
    }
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

u32 GmTradeCartSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtradecart_impl;
  CSlot* self = UiCtlObjectOf<CSlot>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        static GmCtlItemImageCreate s_create = {SLOT_FLAGS, 0, 0, 0};
        *info->baseProc = &GmCtlItemImageProc;
        *info->baseParam = &s_create;
      }
      return 0;
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CSlot>(hdr, msg, param, [&](CSlot& o) {
        o.frame = hdr->frameId;
      });
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (self && (self->state & 2))
        FrameDestroyDragFrame();
      delete self;
      *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = SLOT_WIDTH;
        m->outDims[1] = SLOT_HEIGHT;
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || m->button != 0)
        break;
      if (self->Ask(SLOT_ASK_DISABLED, 0))
        return 0;
      if (m->doubleClick) {
        self->Ask(SLOT_TAKE, 0);
        return 0;
      }
      self->press[0] = m->x;
      self->press[1] = m->y;
      self->state |= 1;
      return 0;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || (self->state & 3) != 1)
        break;
      const float dx = m->x - self->press[0], dy = m->y - self->press[1];
      const u32 item = SlotItem(hdr->frameId);
      if (dx * dx + dy * dy < DRAG_START_SQUARED || !item)
        break;
      GmCtlItemImageCreate image = {DRAG_IMAGE_FLAGS, 0, item, 0};
      const float size[2] = {DRAG_WIDTH, DRAG_HEIGHT};
      const float hotspot[2] = {DRAG_WIDTH / 2, DRAG_HEIGHT / 2};
      const u32 drag = FrameCreateDragFrame(0, &GmCtlItemImageProc, &image, size, hotspot);
      if (drag)
        FrameSendMessage(drag, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(SlotCount(hdr->frameId)),
                         nullptr);
      FrameDragBegin(hdr->frameId, 0, 0, GM_DRAG_CART_ITEM, &item, sizeof(item));
      self->SetFlags(SLOT_FLAG_DRAGGED, 0);
      self->state |= 2;
      return 0;
    }
    case FRAME_MSG_CLICK:
      self->state &= ~3u;
      break;
    case FRAME_MSG_DRAG_SOURCE_MOVE: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      SetArtCursor(hdr->frameId, d && d->accept > 0 ? GM_GOLD_CURSOR_ACCEPT : GM_GOLD_CURSOR_REFUSE);
      if (!d || d->accept <= 0)
        SetArtCursor(FrameGetParent(hdr->frameId), GM_GOLD_CURSOR_REFUSE_FRAME);
      return 0;
    }
    case FRAME_MSG_DRAG_SOURCE: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      const u32 frame = hdr->frameId;
      FrameDestroyDragFrame();
      FrameClearCursor(frame);
      self->SetFlags(0, SLOT_FLAG_DRAGGED);
      self->state &= ~3u;
      if (d && d->accept == GM_DRAG_ACCEPT_TAKEN)
        self->Ask(SLOT_TAKE, 0);
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      const bool ok = d && self->Acceptable(d->kind, d->data);
      if (ok && d->acceptWord)
        *d->acceptWord = GM_DRAG_ACCEPT_MOVE;
      if (ok && !self->Ask(SLOT_ASK_DISABLED, 0))
        self->SetFlags(SLOT_FLAG_DRAG_OVER, 0);
      else
        self->SetFlags(0, SLOT_FLAG_DRAG_OVER);
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && !m->over)
        self->SetFlags(0, SLOT_FLAG_DRAG_OVER);
      break;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      self->SetFlags(0, SLOT_FLAG_DRAG_OVER);
      if (!d || !self->Acceptable(d->kind, d->data))
        return 0;
      u32 item = 0;
      std::memcpy(&item, d->data, sizeof(item));
      if (item != SlotItem(hdr->frameId))
        self->Ask(SLOT_TAKE, item);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
