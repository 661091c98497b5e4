// Vendor item entries, the shared senders and the element cache.
#include "game/ui/game/vendor/vnitem.h"

#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/uimsg/uimsg.h"

namespace vnitem_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 DESC_STYLES = 0x20000;
constexpr u32 DESC_PAGE_STYLES = 0x40000;
constexpr u32 TEXT_STYLE_DETAIL = 7;
constexpr u32 NAME_TEXT_FLAGS = 16;  // the name drawn with its shadow
constexpr u32 NAME_FLAGS = 77;
constexpr u32 NAME_FLAGS_QUANTITY = 79;
constexpr u32 PREF_FLAGS = 93;
constexpr u32 MATERIAL_TYPE = 11;
constexpr u32 IMAGE_FLAGS = 2;
constexpr u32 IMAGE_FLAGS_WORN = 66;
constexpr u32 NOT_WORN = 9;
constexpr u32 TIP_FLAGS = 255;

std::unordered_map<u32, CVnItem*> s_entries;

u32 Word(const void* msg) {
  return msg ? *static_cast<const u32*>(msg) : 0;
}

// The entry's pictures and texts leave the press to the entry: the press
// lands on the frame drawn last under the mouse, and an entry is chosen by
// pressing anywhere on it.
u32 PassPresses(u32 child) {
  if (child)
    FrameSetMouseFlags(child, 0, FRAME_MOUSE_LEFT);
  return child;
}

void CreateChildren(CVnItem* e, u32 styles) {
  const GmCtlItemImageCreate image = {2, 0, 0, 0};
  PassPresses(FrameCreate(e->m_frame, CHILD_STYLES, VN_ITEM_CHILD_IMAGE, &GmCtlItemImageProc,
                          const_cast<GmCtlItemImageCreate*>(&image), u"ImgItem"));
  const u32 nameStyles = CHILD_STYLES | (e->OneLineName() ? CTL_TEXTML_STYLE_SINGLE_LINE : 0);
  if (const u32 name = PassPresses(FrameCreate(e->m_frame, nameStyles, VN_ITEM_CHILD_NAME,
                                               &CtlTextMlProc, nullptr, u"TxtName"))) {
    FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(NAME_TEXT_FLAGS), nullptr);
    if (styles & VN_ITEM_STYLE_DETAIL)
      FrameSetTextStyle(name, TEXT_STYLE_DETAIL);
  }
  if (const u32 sel = PassPresses(FrameCreate(e->m_frame, CHILD_STYLES, VN_ITEM_CHILD_SELECTION,
                                              &GmCtlSelectionProc, nullptr, u"Selection")))
    FrameSetLayer(sel, -1);
  // The description scrolls in a panel: a long one is not cut off.
  if (styles & VN_ITEM_STYLE_DETAIL) {
    const CtlViewChild page = {DESC_PAGE_STYLES, &CtlTextMlProc, nullptr};
    if (const u32 desc =
            PassPresses(FrameCreate(e->m_frame, DESC_STYLES, VN_ITEM_CHILD_DESC, &UiCtlViewProc,
                                    const_cast<CtlViewChild*>(&page), u"TxtDesc")))
      PassPresses(CtlViewGetPage(desc));
  }
}

}  // namespace vnitem_impl

bool CVnItem::IsDetail() const {
  return FrameTestStyles(m_frame, VN_ITEM_STYLE_DETAIL) != 0;
}

void CVnItem::SetItem(u32 item) {
  m_item = item;
  const GmCtlItemImageItem image = {0, item, 0};
  if (const u32 img = Child(VN_ITEM_CHILD_IMAGE))
    FrameSendMessage(img, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageItem*>(&image),
                     nullptr);
  if (!IsDetail())
    SetTooltip();
  Refresh(true);
}

void CVnItem::SetTooltip() {
  const GmTipItemCreate tip = {m_item, vnitem_impl::TIP_FLAGS};
  FrameSetTooltip(m_frame, 0, &GmTipItemProc, const_cast<GmTipItemCreate*>(&tip), sizeof tip);
}

// Worn items and items taken up by an exchange show their image marked.
void CVnItem::UpdateImageFlags() {
  namespace v = vnitem_impl;
  u32 flags = v::IMAGE_FLAGS;
  if (m_item && ItemCliValidate(m_item) && ItemCliIsIdentified(m_item) &&
      (ItemCliGetInteraction(m_item) || ItemCliGetEquippedSlot(m_item) != v::NOT_WORN))
    flags = v::IMAGE_FLAGS_WORN;
  if (const u32 img = Child(VN_ITEM_CHILD_IMAGE))
    FrameSendMessage(img, GM_CTL_ITEM_MSG_SET_FLAGS, FrameMsgValue(flags), nullptr);
}

void CVnItem::Refresh(bool) {
  UpdateImageFlags();
  if (!m_item || !ItemCliValidate(m_item))
    return;
  u32 flags = VnItemNameFlags(m_quantity);
  const u32 unchanged = flags;
  GetShowFlags(&flags);
  const char16_t* name = nullptr;
  const char16_t* desc = nullptr;
  ItemCliGetNameAndDescriptionEx(m_item, flags, m_quantity, &name, &desc);
  if (const u32 text = Child(VN_ITEM_CHILD_NAME))
    CtlTextMlSetCodedText(text, name ? name : TextEncode(1));
  if (!IsDetail())
    return;
  if (flags != unchanged) {
    const char16_t* ignored = nullptr;
    ItemCliGetNameAndDescriptionEx(m_item, unchanged, m_quantity, &ignored, &desc);
  }
  if (const u32 text = Child(VN_ITEM_CHILD_DESC) ? CtlViewGetPage(Child(VN_ITEM_CHILD_DESC)) : 0)
    CtlTextMlSetCodedText(text, desc && desc[0] ? desc : TextEncode(1));
}

CVnItem* VnItemGet(u32 frame) {
  const auto it = vnitem_impl::s_entries.find(frame);
  return it == vnitem_impl::s_entries.end() ? nullptr : it->second;
}

u32 VnItemHandle(const FrameMsgHeader* hdr, void* msg, void* param, VnItemFactory factory) {
  namespace v = vnitem_impl;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    CVnItem* e = factory();
    e->m_frame = hdr->frameId;
    v::s_entries[hdr->frameId] = e;
    FrameRegisterMessage(hdr->frameId, UI_MSG_ICON_CHANGED);
    FrameRegisterMessage(hdr->frameId, UI_MSG_ITEM_CHANGED);
    v::CreateChildren(e, hdr->styles);
    if (hdr->styles & VN_ITEM_STYLE_FORM)
      FrameSetForm(hdr->frameId, (hdr->styles & VN_ITEM_STYLE_DETAIL) ? u"VnItem-Detail" : u"VnItem");
    const auto* create = static_cast<const u32* const*>(msg);
    if (create && *create && **create)
      e->SetItem(**create);
    return 0;
  }
  CVnItem* e = VnItemGet(hdr->frameId);
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    v::s_entries.erase(hdr->frameId);
    delete e;
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (!e)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case VN_ITEM_MSG_DESELECT:
    case VN_ITEM_MSG_SELECT:
      if (const u32 sel = e->Child(VN_ITEM_CHILD_SELECTION))
        CtlSendMsg71(sel, hdr->msgId == VN_ITEM_MSG_SELECT ? 1 : 0);
      return 0;
    case VN_ITEM_MSG_FORGET:
      e->m_item = 0;
      return 0;
    case VN_ITEM_MSG_GET_ITEM:
      ASSERTMSG(param, "itemId");
      if (param)
        *static_cast<u32*>(param) = e->m_item;
      return e->m_item;
    case VN_ITEM_MSG_READ_ITEM:
      ASSERTMSG(msg, "itemId");
      if (msg)
        *static_cast<u32*>(msg) = e->m_item;
      return e->m_item;
    case VN_ITEM_MSG_SET_ITEM:
      e->SetItem(v::Word(msg));
      return 0;
    case VN_ITEM_MSG_SET_QUANTITY: {
      const u32 quantity = FrameMsgValueOf(msg);
      if (quantity != e->m_quantity) {
        e->m_quantity = quantity;
        e->Refresh(false);
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && m->buttonState)
        FrameNotify(hdr->frameId, VN_ITEM_NOTIFY_PRESS + (m->doubleClick ? 1 : 0), 0, 0);
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (!e->IsDetail())
        if (const u32 sel = e->Child(VN_ITEM_CHILD_SELECTION))
          FrameSendMessage(sel, 70, msg, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
    case UI_MSG_ITEM_CHANGED:
      if (e->m_item && v::Word(msg) == e->m_item)
        e->Refresh(false);
      return 0;
    case UI_MSG_ICON_CHANGED:
      if (e->m_item && FrameMsgValueOf(msg) == e->m_item) {
        e->UpdateImageFlags();
        if (const u32 img = e->Child(VN_ITEM_CHILD_IMAGE))
          FrameClearContent(img);
      }
      return 0;
    case FRAME_MSG_PLACED: {
      // The tooltip opens away from the nearer screen edge.
      float rect[4] = {};
      FrameGetRect(rect, hdr->frameId);
      const float centre[2] = {(rect[2] - rect[0]) / 2, (rect[3] - rect[1]) / 2};
      float screen[2] = {}, dims[2] = {};
      FrameClientToScreen(screen, hdr->frameId, centre);
      FrameGetScreenDims(dims);
      const float none[2] = {0, 0};
      if (screen[0] > dims[0] / 2)
        FrameSetTooltipRect(hdr->frameId, 3, 12, none);
      else
        FrameSetTooltipRect(hdr->frameId, 5, 10, none);
      return FrameCallBaseProc(hdr, msg, param);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnItemNameFlags(u32 displayQuantity) {
  return displayQuantity ? vnitem_impl::NAME_FLAGS_QUANTITY : vnitem_impl::NAME_FLAGS;
}

u32 VnItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return VnItemHandle(hdr, msg, param, [] { return new CVnItem(); });
}

u32 GmBagTypeToPrefFlag(u32 bagSlot) {
  static const u32 FLAGS[5] = {61, 62, 63, 64, 79};
  return bagSlot < 5 ? FLAGS[bagSlot] : vnitem_impl::PREF_FLAGS;
}

// ---- the arrow buttons' art ----

namespace vnitem_impl {

constexpr u32 ART_ARROWS = 111776;
HFrameImageList s_arrowImages = nullptr;

// The first cell of a class parameter's arrow; the next one is it pushed.
u32 ArrowCell(u32 parameter) {
  if (parameter & 0x1)
    return 0;
  if (parameter & 0x2)
    return 4;
  if (parameter & 0x4)
    return 6;
  if (parameter & 0x8)
    return 8;
  return 2;
}

}  // namespace vnitem_impl

u32 VnArrowButtonArtProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnitem_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!v::s_arrowImages, "!s_imageList");
      if (!v::s_arrowImages) {
        char16_t art[3];
        FileIdToName(v::ART_ARROWS, art);
        v::s_arrowImages = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{21, 21},
                                                Coord2u{128, 64}, art, 10);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(v::s_arrowImages);
      v::s_arrowImages = nullptr;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0 || !v::s_arrowImages)
        break;
      const u32 cell = v::ArrowCell(hdr->flags) + (CtlGetMsg73(hdr->frameId) ? 1 : 0);
      FrameAddImageListContent(hdr->frameId, paint->rect, v::s_arrowImages, cell, paint->layer,
                               nullptr);
      return 0;
    }
    case FRAME_MSG_GET_BORDERS:
      // The caller's borders stay as it starts them.
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- senders ----
u32 CtlSendMsg72Void(u32 frame) {
  return FrameSendMessage(frame, 72, nullptr, nullptr);
}
u32 CtlGetMsg74(u32 frame) {
  u32 out = 0;
  FrameSendMessage(frame, 74, &out, nullptr);
  return out;
}
u32 CtlSendMsg73Out(u32 frame, u32* out) {
  return FrameSendMessage(frame, 73, nullptr, out);
}
u32 CtlSendMsg75(u32 frame, unsigned_ptr value) {
  return FrameSendMessage(frame, 75, FrameMsgValue(value), nullptr);
}
u32 CtlSendMsg76(u32 frame, void* pointer) {
  return FrameSendMessage(frame, 76, pointer, nullptr);
}
u32 CtlGetMsg70(u32 frame) {
  u32 out = 0;
  FrameSendMessage(frame, 70, nullptr, &out);
  return out;
}
u32 CtlSendMsg72(u32 frame, unsigned_ptr value) {
  return FrameSendMessage(frame, 72, FrameMsgValue(value), nullptr);
}
u32 CtlSendMsg73(u32 frame, unsigned_ptr value) {
  return FrameSendMessage(frame, 73, FrameMsgValue(value), nullptr);
}

// ---- the element cache ----
namespace vnitem_impl {

struct Node {
  u32 item;
  u32 quantity;
  u32 next;
};
struct Head {
  u32 total;
  u32 first;
};
struct ElementCache {
  Head heads[VN_ELEMENTS] = {};
  std::vector<Node> nodes{Node{0, 0, 0}};
  std::vector<u32> freeNodes;
};
ElementCache* s_cache = nullptr;

// The node of an item and the element whose list holds it; false when absent.
bool Find(u32 item, u32* outElement, u32* outNode) {
  for (u32 el = 0; el < VN_ELEMENTS; ++el)
    for (u32 n = s_cache->heads[el].first; n; n = s_cache->nodes[n].next)
      if (s_cache->nodes[n].item == item) {
        *outElement = el;
        *outNode = n;
        return true;
      }
  return false;
}

void Link(u32 element, u32 node) {
  Head& head = s_cache->heads[element];
  std::vector<Node>& nodes = s_cache->nodes;
  const u32 quantity = nodes[node].quantity;
  u32* link = &head.first;
  while (*link && nodes[*link].quantity <= quantity)
    link = &nodes[*link].next;
  nodes[node].next = *link;
  *link = node;
  head.total += quantity;
}

void Unlink(u32 element, u32 node) {
  Head& head = s_cache->heads[element];
  std::vector<Node>& nodes = s_cache->nodes;
  for (u32* link = &head.first; *link; link = &nodes[*link].next)
    if (*link == node) {
      *link = nodes[node].next;
      nodes[node].next = 0;
      head.total -= nodes[node].quantity;
      return;
    }
}

bool IsMaterial(u32 item, u32* element) {
  if (!ItemCliValidate(item) || !ItemCliIsIdentified(item))
    return false;
  const ItemCliData* data = ItemCliGetData(item);
  if (!data || data->type != MATERIAL_TYPE)
    return false;
  *element = ItemCliGetElement(item);
  if (*element >= VN_ELEMENTS) {
    LogPrintfAnsi(2, "Vendor: item %u names element %u, ignored", item, *element);
    return false;
  }
  return true;
}

}  // namespace vnitem_impl

void VnElementCacheCreate() {
  ASSERTMSG(!vnitem_impl::s_cache, "!s_elementTable");
  if (vnitem_impl::s_cache)
    return;
  vnitem_impl::s_cache = new vnitem_impl::ElementCache();
  // The player's materials of the bags in slots 1 and 2.
  for (u32 bag = 1; bag <= 2 && ItemCliHasInventory(); ++bag) {
    std::vector<u32> items;
    ItemCliGetBagItems(bag, &items);
    for (u32 item : items)
      if (item)
        VnElementCacheAddItem(item);
  }
}

void VnElementCacheDestroy() {
  delete vnitem_impl::s_cache;
  vnitem_impl::s_cache = nullptr;
}

bool VnElementCacheExists() {
  return vnitem_impl::s_cache != nullptr;
}

u32 VnElementCacheGetTotal(u32 element) {
  if (!vnitem_impl::s_cache || element >= VN_ELEMENTS)
    return 0;
  return vnitem_impl::s_cache->heads[element].total;
}

bool VnElementCacheAddEntry(u32 item, u32 element, u32 quantity) {
  namespace v = vnitem_impl;
  if (!v::s_cache || !item || element >= VN_ELEMENTS)
    return false;
  u32 el = 0, node = 0;
  if (v::Find(item, &el, &node))
    return false;
  if (!v::s_cache->freeNodes.empty()) {
    node = v::s_cache->freeNodes.back();
    v::s_cache->freeNodes.pop_back();
  } else {
    node = u32(v::s_cache->nodes.size());
    v::s_cache->nodes.push_back({});
  }
  v::s_cache->nodes[node] = {item, quantity, 0};
  v::Link(element, node);
  return true;
}

bool VnElementCacheUpdateEntry(u32 item, u32 quantity) {
  namespace v = vnitem_impl;
  u32 el = 0, node = 0;
  if (!v::s_cache || !item || !v::Find(item, &el, &node) || v::s_cache->nodes[node].quantity == quantity)
    return false;
  v::Unlink(el, node);
  v::s_cache->nodes[node].quantity = quantity;
  v::Link(el, node);
  return true;
}

bool VnElementCacheRemoveEntry(u32 item) {
  namespace v = vnitem_impl;
  u32 el = 0, node = 0;
  if (!v::s_cache || !item || !v::Find(item, &el, &node))
    return false;
  v::Unlink(el, node);
  v::s_cache->nodes[node] = {0, 0, 0};
  v::s_cache->freeNodes.push_back(node);
  return true;
}

bool VnElementCacheAddItem(u32 item) {
  u32 element = 0;
  return vnitem_impl::IsMaterial(item, &element) &&
         VnElementCacheAddEntry(item, element, ItemCliGetQuantity(item));
}

bool VnElementCacheUpdateItem(u32 item) {
  u32 element = 0;
  return vnitem_impl::IsMaterial(item, &element) &&
         VnElementCacheUpdateEntry(item, ItemCliGetQuantity(item));
}

bool VnElementCacheRemoveItem(u32 item) {
  u32 element = 0;
  return vnitem_impl::IsMaterial(item, &element) && VnElementCacheRemoveEntry(item);
}

u32 VnElementCacheNext(u32 element, u32* cursor) {
  namespace v = vnitem_impl;
  if (!cursor || !v::s_cache || element >= VN_ELEMENTS || *cursor == VN_ELEMENT_END)
    return 0;
  u32 node = *cursor ? *cursor : v::s_cache->heads[element].first;
  if (node >= v::s_cache->nodes.size())
    node = 0;
  const v::Node& n = v::s_cache->nodes[node];
  *cursor = n.next ? n.next : VN_ELEMENT_END;
  return n.item;
}
