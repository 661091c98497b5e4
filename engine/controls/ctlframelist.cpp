// Frame lists and selecting frame lists.
#include "engine/controls/ctlframelist.h"

#include <algorithm>
#include <vector>

#include "base/os/errdump/ederror.h"

// Named after the file: the library's files compile in batches.
namespace ctlframelist_impl {

struct CList {
  u32 frameId = 0;
  CtlFrameListLayoutFunc layout = nullptr;
  CtlFrameListMeasureFunc measure = nullptr;
  CtlFrameListSortFunc sort = nullptr;
};

struct CSelect {
  u32 frameId = 0;
  bool hasSelection = false;
  u32 code = 0;
};

template <class T>
T* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

u32 First(u32 list) {
  return FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0);
}
u32 Last(u32 list) {
  return FrameGetRelative(list, FRAME_RELATION_LAST_CHILD, 0);
}
u32 Next(u32 list, u32 item) {
  return FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, item);
}
u32 Prev(u32 list, u32 item) {
  return FrameGetRelative(list, FRAME_RELATION_PREV_SIBLING, item);
}

std::vector<u32> Children(u32 list) {
  std::vector<u32> items;
  for (u32 c = First(list); c; c = Next(list, c))
    items.push_back(c);
  return items;
}

// The items that take part in layout and measure.
void Participants(u32 list, u32 styles, TArray<u32>* out) {
  out->Resize(50, 0);
  for (u32 c = First(list); c; c = Next(list, c)) {
    if ((styles & CTL_FRAMELIST_STYLE_KEEP_HIDDEN) || FrameIsShown(c))
      out->Push(c);
  }
}

void SortItem(CList* l, u32 item) {
  const u32 list = l->frameId;
  const u32 next = Next(list, item);
  if (next && l->sort(item, next)) {
    u32 last = next;
    for (u32 y = Next(list, next); y && l->sort(item, y); y = Next(list, y))
      last = y;
    FrameSetOrder(item, 0, last);
    FrameInvalidateLayout(list);
    return;
  }
  const u32 prev = Prev(list, item);
  if (prev && l->sort(prev, item)) {
    u32 last = prev;
    for (u32 q = Prev(list, prev); q && l->sort(q, item); q = Prev(list, q))
      last = q;
    FrameSetOrder(item, 1, last);
    FrameInvalidateLayout(list);
  }
}

void PlaceNew(CList* l, u32 item) {
  const u32 list = l->frameId;
  const u32 first = First(list);
  if (first && first != item && !l->sort(item, first)) {
    FrameSetOrder(item, 1, first);
    FrameInvalidateLayout(list);
    return;
  }
  const u32 last = Last(list);
  if (last && last != item && !l->sort(last, item)) {
    FrameSetOrder(item, 0, last);
    FrameInvalidateLayout(list);
    return;
  }
  SortItem(l, item);
}

// A stable bottom-up merge sort of the children: in each merge the item of
// the right run goes first only when S(left, right).
void SortAll(CList* l) {
  const u32 list = l->frameId;
  std::vector<u32> items = Children(list);
  const std::vector<u32> before = items;
  std::vector<u32> merged(items.size());
  for (size_t width = 1; width < items.size(); width *= 2) {
    for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, items.size());
      const size_t hi = std::min(lo + 2 * width, items.size());
      size_t p = lo, q = mid, out = lo;
      while (p < mid && q < hi)
        merged[out++] = l->sort(items[p], items[q]) ? items[q++] : items[p++];
      while (p < mid)
        merged[out++] = items[p++];
      while (q < hi)
        merged[out++] = items[q++];
    }
    items.swap(merged);
  }
  if (items == before)
    return;
  for (size_t i = 1; i < items.size(); ++i)
    FrameSetOrder(items[i], 0, items[i - 1]);
  FrameSetOrder(items[0], 1, First(list));
  FrameInvalidateLayout(list);
}

u32 ItemFrame(u32 list, u32 code) {
  return FrameGetChild(list, code);
}

u32 Relative(u32 list, const CtlFrameListRelative* r, bool shownOnly) {
  u32 item = 0;
  switch (r->relation) {
    case CTL_FRAMELIST_AFTER:
    case CTL_FRAMELIST_BEFORE: {
      const u32 sibling = ItemFrame(list, r->siblingCode);
      ASSERTMSG(sibling, "siblingFrameId");
      if (!sibling)
        return 0;
      item = r->relation == CTL_FRAMELIST_AFTER ? Next(list, sibling) : Prev(list, sibling);
      while (shownOnly && item && !FrameIsShown(item))
        item = r->relation == CTL_FRAMELIST_AFTER ? Next(list, item) : Prev(list, item);
      break;
    }
    case CTL_FRAMELIST_FIRST:
      item = First(list);
      while (shownOnly && item && !FrameIsShown(item))
        item = Next(list, item);
      break;
    case CTL_FRAMELIST_LAST:
      item = Last(list);
      while (shownOnly && item && !FrameIsShown(item))
        item = Prev(list, item);
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'msg.relation'");
      return 0;
  }
  return item;
}

void Layout(CList* l, u32 styles, const FrameLayoutMsg* m) {
  TArray<u32> items;
  Participants(l->frameId, styles, &items);
  if (l->layout) {
    l->layout(items, m);
    return;
  }
  float y = m->height;
  for (u32 item : items) {
    float size[2];
    const float avail[2] = {m->width, 0};
    FrameMeasure(size, item, avail);
    y -= size[1];
    const float pos[2] = {0, y};
    const float dims[2] = {m->width, size[1]};
    FrameSetRect(item, pos, dims);
  }
}

void Measure(CList* l, u32 styles, const FrameMeasureMsg* m) {
  TArray<u32> items;
  Participants(l->frameId, styles, &items);
  if (l->measure) {
    l->measure(items, m);
    return;
  }
  float width = 0, height = 0;
  for (u32 item : items) {
    float size[2];
    const float avail[2] = {m->availWidth, 0};
    FrameMeasure(size, item, avail);
    width = std::max(width, size[0]);
    height += size[1];
  }
  m->outDims[0] = (styles & CTL_FRAMELIST_STYLE_FIT_WIDTH) ? width : m->availWidth;
  m->outDims[1] = height;
}

u32 ListMessage(const FrameMsgHeader* hdr, CList* l, void* msg, void* param) {
  const u32 list = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT:
      Layout(l, hdr->styles, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE:
      Measure(l, hdr->styles, static_cast<const FrameMeasureMsg*>(msg));
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->notifyId >= FRAME_NOTIFY_EX && FrameGetParent(n->frameId) == list) {
        FrameNotifyRecord copy = *n;
        FrameNotify(list, CTL_FRAMELIST_NOTIFY_ITEM, 0, reinterpret_cast<unsigned_ptr>(&copy));
      }
      break;
    }
    case CTL_FRAMELIST_MSG_CLEAR:
      FrameDestroyChildren(list);
      break;
    case CTL_FRAMELIST_MSG_ADD: {
      const auto* add = static_cast<const CtlFrameListAdd*>(msg);
      const u32 item =
          FrameCreate(list, add->styles | 0x300, add->code, add->proc, add->createParam, nullptr);
      if (item && l->sort && FrameIsValid(list))
        PlaceNew(l, item);
      if (param)
        *static_cast<u32*>(param) = item;
      return item;
    }
    case CTL_FRAMELIST_MSG_REMOVE: {
      const u32 item = ItemFrame(list, FrameMsgValueOf(msg));
      ASSERTMSG(item, "itemFrameId");
      if (item)
        FrameDestroy(item);
      break;
    }
    case CTL_FRAMELIST_MSG_RELATIVE:
    case CTL_FRAMELIST_MSG_RELATIVE_SHOWN: {
      const auto* r = static_cast<const CtlFrameListRelative*>(msg);
      const u32 item = Relative(list, r, hdr->msgId == CTL_FRAMELIST_MSG_RELATIVE_SHOWN);
      if (r->outFrame)
        *r->outFrame = item;
      if (r->outCode)
        *r->outCode = item ? FrameGetChildId(item) : 0;
      break;
    }
    case CTL_FRAMELIST_MSG_ITEM_FRAME:
      if (param)
        *static_cast<u32*>(param) = ItemFrame(list, FrameMsgValueOf(msg));
      break;
    case CTL_FRAMELIST_MSG_ITEM_RECT: {
      float* rect = static_cast<float*>(param);
      ASSERTMSG(rect, "itemRect");
      const u32 item = ItemFrame(list, FrameMsgValueOf(msg));
      ASSERTMSG(item, "itemFrameId");
      if (!rect || !item)
        break;
      float pos[2], size[2];
      FrameGetGeometry(item, pos, size, nullptr, nullptr);
      float root[2];
      FrameConvertPoint(root, list, pos, 0);
      rect[0] = root[0];
      rect[1] = root[1];
      rect[2] = root[0] + size[0];
      rect[3] = root[1] + size[1];
      break;
    }
    case CTL_FRAMELIST_MSG_IS_EMPTY:
      ASSERTMSG(param, "isEmpty");
      if (param)
        *static_cast<u32*>(param) = First(list) ? 0 : 1;
      break;
    case CTL_FRAMELIST_MSG_IS_SHOWN: {
      ASSERTMSG(param, "isShown");
      const u32 item = ItemFrame(list, FrameMsgValueOf(msg));
      ASSERTMSG(item, "itemFrameId");
      if (param && item)
        *static_cast<u32*>(param) = FrameIsShown(item) ? 1 : 0;
      break;
    }
    case CTL_FRAMELIST_MSG_MOVE: {
      const auto* m = static_cast<const CtlFrameListMove*>(msg);
      const u32 item = ItemFrame(list, m->code);
      ASSERTMSG(item, "itemFrameId");
      if (!item)
        break;
      switch (m->relation) {
        case CTL_FRAMELIST_AFTER:
        case CTL_FRAMELIST_BEFORE: {
          const u32 sibling = ItemFrame(list, m->siblingCode);
          ASSERTMSG(sibling, "siblingFrameId");
          if (sibling)
            FrameSetOrder(item, m->relation == CTL_FRAMELIST_AFTER ? 0 : 1, sibling);
          break;
        }
        case CTL_FRAMELIST_FIRST:
          FrameSetOrder(item, 1, First(list));
          break;
        case CTL_FRAMELIST_LAST:
          FrameSetOrder(item, 0, Last(list));
          break;
        default:
          ASSERTMSG(false, "No valid case for switch variable 'msg.relation'");
          break;
      }
      FrameInvalidateLayout(list);
      break;
    }
    case CTL_FRAMELIST_MSG_SORT:
      if (l->sort)
        SortAll(l);
      break;
    case CTL_FRAMELIST_MSG_SORT_ITEM: {
      if (!l->sort)
        break;
      const u32 item = ItemFrame(list, FrameMsgValueOf(msg));
      ASSERTMSG(item, "itemFrameId");
      if (item)
        SortItem(l, item);
      break;
    }
    case CTL_FRAMELIST_MSG_SET_LAYOUT: {
      auto func = reinterpret_cast<CtlFrameListLayoutFunc>(msg);
      if (func != l->layout) {
        l->layout = func;
        FrameInvalidateLayout(list);
      }
      break;
    }
    case CTL_FRAMELIST_MSG_SET_MEASURE: {
      auto func = reinterpret_cast<CtlFrameListMeasureFunc>(msg);
      if (func != l->measure) {
        l->measure = func;
        FrameUpdateLayout(list);
      }
      break;
    }
    case CTL_FRAMELIST_MSG_SET_SORT: {
      auto func = reinterpret_cast<CtlFrameListSortFunc>(msg);
      if (func != l->sort) {
        l->sort = func;
        if (func)
          SortAll(l);
      }
      break;
    }
    case CTL_FRAMELIST_MSG_SHOW_ITEM: {
      const auto* s = static_cast<const CtlFrameListShow*>(msg);
      const u32 item = ItemFrame(list, s->code);
      ASSERTMSG(item, "itemFrameId");
      if (!item)
        break;
      const bool was = FrameIsShown(item);
      FrameShow(item, s->show != 0);
      if (!(hdr->styles & CTL_FRAMELIST_STYLE_KEEP_HIDDEN) && was != (s->show != 0) &&
          FrameIsValid(list)) {
        FrameUpdateLayout(list);
        FrameInvalidateLayout(list);
      }
      break;
    }
  }
  return 0;
}

// The selecting list.
void Deselect(CSelect* s) {
  if (!s->hasSelection)
    return;
  s->hasSelection = false;
  if (u32 item = ItemFrame(s->frameId, s->code))
    FrameSendMessage(item, CTL_FRAMELIST_ITEM_DESELECTED, nullptr, nullptr);
  FrameNotify(s->frameId, CTL_FRAMELIST_NOTIFY_DESELECTED, s->code, 0);
}

void Select(CSelect* s, u32 code) {
  if (s->hasSelection && s->code == code)
    return;
  const u32 list = s->frameId;
  Deselect(s);
  if (!FrameIsValid(list))
    return;
  s->hasSelection = true;
  s->code = code;
  if (u32 item = ItemFrame(list, code))
    FrameSendMessage(item, CTL_FRAMELIST_ITEM_SELECTED, nullptr, nullptr);
  if (FrameIsValid(list))
    FrameNotify(list, CTL_FRAMELIST_NOTIFY_SELECTED, code, 0);
}

void MoveSelectionOn(CSelect* s, u32 styles) {
  if (!s->hasSelection)
    return;
  const u32 list = s->frameId;
  const u32 selected = ItemFrame(list, s->code);
  if ((styles & CTL_FRAMELIST_STYLE_KEEP_SELECTION) && selected) {
    for (u32 c = Next(list, selected); c; c = Next(list, c)) {
      if (FrameIsShown(c)) {
        Select(s, FrameGetChildId(c));
        return;
      }
    }
    for (u32 c = Prev(list, selected); c; c = Prev(list, c)) {
      if (FrameIsShown(c)) {
        Select(s, FrameGetChildId(c));
        return;
      }
    }
  }
  Deselect(s);
}

}  // namespace ctlframelist_impl

u32 CtlFrameListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlframelist_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      auto* l = new CList();
      l->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(l);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete Of<CList>(hdr);
      *hdr->param = 0;
      return 0;
  }
  if (CList* l = Of<CList>(hdr))
    return ListMessage(hdr, l, msg, param);
  return 0;
}

u32 CtlFrameListSelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlframelist_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlFrameListProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* s = new CSelect();
      s->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete Of<CSelect>(hdr);
      *hdr->param = 0;
      return 0;
  }
  CSelect* s = Of<CSelect>(hdr);
  if (!s)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 list = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (FrameGetParent(n->frameId) != list)
        break;
      if (n->notifyId == 7) {
        Select(s, n->childId);
        return 0;
      }
      if (n->notifyId == 6) {
        if (s->hasSelection && s->code == n->childId)
          MoveSelectionOn(s, hdr->styles);
        return 0;
      }
      break;
    }
    case CTL_FRAMELIST_MSG_CLEAR:
      Deselect(s);
      break;
    case CTL_FRAMELIST_MSG_ADD: {
      const u32 item = FrameCallBaseProc(hdr, msg, param);
      if ((hdr->styles & CTL_FRAMELIST_STYLE_SELECT_FIRST) && item && FrameIsValid(list) &&
          First(list) == item && Last(list) == item)
        Select(s, FrameGetChildId(item));
      return item;
    }
    case CTL_FRAMELIST_MSG_REMOVE:
      if (s->hasSelection && s->code == FrameMsgValueOf(msg))
        MoveSelectionOn(s, hdr->styles);
      break;
    case CTL_FRAMELIST_MSG_SHOW_ITEM: {
      const auto* show = static_cast<const CtlFrameListShow*>(msg);
      if (!show->show && s->hasSelection && s->code == show->code)
        MoveSelectionOn(s, hdr->styles);
      break;
    }
    case CTL_FRAMELIST_MSG_DESELECT:
      Deselect(s);
      return 0;
    case CTL_FRAMELIST_MSG_GET_SELECTION: {
      auto* out = static_cast<CtlFrameListSelection*>(param);
      ASSERTMSG(out, "selection");
      if (out)
        *out = {s->hasSelection ? 1u : 0u, s->code};
      return 0;
    }
    case CTL_FRAMELIST_MSG_SELECT: {
      const u32 code = FrameMsgValueOf(msg);
      const u32 item = ItemFrame(list, code);
      ASSERTMSG(item, "itemFrameId");
      ASSERTMSG(!item || FrameIsShown(item), "FrameIsShown(itemFrameId)");
      if (item && FrameIsShown(item))
        Select(s, code);
      return 0;
    }
  }
  if (!FrameIsValid(list))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CtlFrameListAddItem(u32 frameId, u32 styles, u32 code, FrameProc proc, void* createParam) {
  CtlFrameListAdd add = {styles, code, proc, createParam};
  u32 item = 0;
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_ADD, &add, &item);
  return item;
}

void CtlFrameListGetRelativeItem(u32 frameId, u32 relation, u32 siblingCode, u32* outFrame,
                                 u32* outCode) {
  CtlFrameListRelative r = {relation, siblingCode, outFrame, outCode};
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_RELATIVE, &r, nullptr);
}

void CtlFrameListGetRelativeShownItem(u32 frameId, u32 relation, u32 siblingCode, u32* outFrame,
                                      u32* outCode) {
  CtlFrameListRelative r = {relation, siblingCode, outFrame, outCode};
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_RELATIVE_SHOWN, &r, nullptr);
}

u32 CtlFrameListGetItemFrameId(u32 listFrame, u32 code) {
  u32 item = 0;
  FrameSendMessage(listFrame, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code), &item);
  return item;
}

void CtlFrameListGetItemRect(u32 frameId, u32 code, float outItemRect[4]) {
  std::fill(outItemRect, outItemRect + 4, 0.0f);
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_ITEM_RECT, FrameMsgValue(code), outItemRect);
}

void CtlFrameListMoveItem(u32 frameId, u32 code, u32 relation, u32 siblingCode) {
  CtlFrameListMove move = {code, relation, siblingCode};
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_MOVE, &move, nullptr);
}

bool CtlFrameListGetSelection(u32 frameId, u32* outSelectedCode) {
  ASSERTMSG(outSelectedCode, "selectedCode");
  CtlFrameListSelection selection = {0, 0};
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
  if (outSelectedCode)
    *outSelectedCode = selection.code;
  return selection.hasSelection != 0;
}

void CtlFrameListShowItem(u32 frameId, u32 code, bool show) {
  CtlFrameListShow s = {code, show ? 1u : 0u};
  FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SHOW_ITEM, &s, nullptr);
}
