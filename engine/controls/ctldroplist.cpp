// The drop list.
#include "engine/controls/ctldroplist.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/controls/ctllist.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"

// Named after the file: the library's files compile in batches.
namespace ctldroplist_impl {

constexpr u32 KEY_ESCAPE = 9;
constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_SPACE = 21;
constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_LEFT = 29;
constexpr u32 KEY_RIGHT = 30;
constexpr u32 KEY_UP = 31;
constexpr u32 KEY_PAD_ENTER = 105;
constexpr u32 TYPE_AHEAD_CHARS = 32;
constexpr u32 TYPE_AHEAD_TIMER = 0;
constexpr float TYPE_AHEAD_SECONDS = 1.0f;
constexpr float DEFAULT_MAX_HEIGHT = 2000;
constexpr u32 LIST_STYLES = 0x128;
constexpr u32 LAYER_TEXT_MASK = 1u << FRAME_LAYER_TEXT;

u32 s_nextLoadKey = 1;

struct Item {
  u32 loadKey = 0;
  bool decoded = false;
  u32 data = 0;
  std::u16string coded;
  std::u16string text;  // the decoded text
  bool selectable = true;
};

struct CDropList {
  std::vector<Item> items;
  char16_t typed[TYPE_AHEAD_CHARS] = {};
  u32 typedCount = 0;
  float maxHeight = DEFAULT_MAX_HEIGHT;
  s32 selection = CTL_DROPLIST_INDEX_NULL;
  CtlDropListSortFunc sort = nullptr;
};

CDropList* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CDropList*>(*hdr->param) : nullptr;
}

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

u32 List(u32 frameId) {
  return FrameGetChild(frameId, CTL_DROPLIST_CHILD_LIST);
}

void Redraw(u32 frameId) {
  FrameClearContent(frameId);
}

void Decode(u32 frameId, Item* item) {
  item->loadKey = s_nextLoadKey++;
  item->decoded = false;
  item->text.clear();
  FrameTextLoad(frameId, item->coded.c_str(), item->loadKey);
}

void Add(u32 frameId, CDropList* d, const char16_t* coded, u32 data, bool selectable) {
  Item item;
  item.coded = coded;
  item.data = data;
  item.selectable = selectable;
  d->items.push_back(std::move(item));
  Decode(frameId, &d->items.back());
}

// The default open list: a list control on a black background.
u32 DefaultListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlListProc;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 != 0)
        break;
      CtlAddFlatQuad(hdr->frameId, paint->rect, CTL_DROPLIST_COLOR_LIST, paint->layer,
                     paint->outModel);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The row under a point of the list, or -1.
s32 RowAt(u32 listId, float x, float y) {
  CtlListHit hit = {x, y, -1, -1};
  FrameSendMessage(listId, CTL_LIST_MSG_HIT_TEST, &hit, nullptr);
  return hit.row;
}

// Stacked on the open list: the row under a pointer moving with no button
// held is selected, without a notification.
u32 HoverSelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_MOUSE_MOVE) {
    const auto* m = static_cast<const FrameMouseMsg*>(msg);
    if (!m->buttonState) {
      const s32 row = RowAt(hdr->frameId, m->x, m->y);
      if (row >= 0)
        FrameSendMessage(hdr->frameId, CTL_LIST_MSG_SELECT, FrameMsgValue(u32(row)), nullptr);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void Close(u32 frameId, const FrameMsgHeader* hdr) {
  const u32 list = List(frameId);
  if (!list)
    return;
  FrameDestroy(list);
  if (FrameIsValid(frameId) && (hdr->styles & CTL_STYLE_TAB_STOP))
    FrameClearKeyCapture(frameId);
}

void Open(u32 frameId, const FrameMsgHeader* hdr, CDropList* d) {
  ASSERTMSG(!List(frameId), "!FrameGetChild(frameId, CTL_LIST)");
  if (List(frameId))
    return;
  CtlDropListSettings settings = {};
  FrameSendMessage(frameId, CTL_DROPLIST_MSG_LIST_SETTINGS, nullptr, &settings);
  const u32 list = FrameCreate(frameId, LIST_STYLES, CTL_DROPLIST_CHILD_LIST,
                               settings.listProc ? settings.listProc : &DefaultListProc, nullptr,
                               nullptr);
  if (!list || !FrameIsValid(frameId))
    return;
  FrameAddClass(list, &HoverSelectProc, 0);
  const bool singleLine = hdr->styles & CTL_DROPLIST_STYLE_SINGLE_LINE_ROWS;
  for (Item& item : d->items) {
    CtlListItem row = {};
    row.fieldMask = FIELD_FLAGS | FIELD_TEXT;
    row.flags = (singleLine ? CTL_LIST_ITEM_TEXT_LAYOUT : 0) |
                (item.selectable ? 0 : CTL_LIST_ITEM_UNSELECTABLE);
    row.text = item.coded.data();
    FrameSendMessage(list, CTL_LIST_MSG_INSERT, &row, nullptr);
  }
  if (d->selection != CTL_DROPLIST_INDEX_NULL)
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, FrameMsgValue(u32(d->selection)), nullptr);
  if (hdr->styles & CTL_STYLE_TAB_STOP) {
    FrameSetKeyCapture(frameId, 0);
    FrameSetFocus(frameId);
  }
  FrameUpdateLayout(frameId);
}

// Below the field, or above it when it would reach below the screen.
void PlaceList(u32 frameId, const CDropList* d, const FrameLayoutMsg* layout) {
  const u32 list = List(frameId);
  if (!list)
    return;
  CtlDropListSettings settings = {};
  FrameSendMessage(frameId, CTL_DROPLIST_MSG_LIST_SETTINGS, nullptr, &settings);
  const float* field = layout->frameRect;
  const float width = field[2] - field[0];
  float dims[2];
  const float avail[2] = {width, d->maxHeight};
  FrameMeasure(dims, list, avail);
  const float height = dims[1];
  float pos[2] = {field[0] + settings.xOffset, field[1] - height + settings.offsetBelow};
  float client[4];
  FrameGetClientRect(client, frameId);
  if (client[1] + pos[1] < 0)
    pos[1] = field[3] + settings.offsetAbove;
  const float size[2] = {width - settings.xOffset + settings.widthAdjust, height};
  FrameSetRect(list, pos, size);
}

void Measure(u32 frameId, CDropList* d, const FrameMeasureMsg* m) {
  const float lineHeight = FrameGetLineHeight(frameId);
  float width = 0;
  const float rect[4] = {0, 0, 1e6f, lineHeight};
  for (const Item& item : d->items) {
    if (!item.decoded)
      continue;
    float dims[2];
    FrameMeasureText(dims, frameId, item.text.c_str(), u32(item.text.size()), rect,
                     FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    width = std::max(width, dims[0]);
  }
  m->outDims[0] = std::max(width, lineHeight);
  m->outDims[1] = lineHeight;
}

// Quicksort in place, smaller part first, the larger one on a stack of 32
// ranges. Items not yet decoded are passed over by both scans.
void Sort(CDropList* d) {
  std::vector<Item>& items = d->items;
  if (items.size() < 2 || !d->sort)
    return;
  const CtlDropListSortFunc after = d->sort;
  auto Places = [&](const Item& a, const Item& b) {
    return a.decoded && b.decoded &&
           after(a.text.c_str(), a.data, b.text.c_str(), b.data) != 0;
  };
  std::pair<s32, s32> stack[32];
  u32 depth = 0;
  s32 lo = 0, hi = s32(items.size()) - 1;
  for (;;) {
    while (hi - lo >= 1) {
      std::swap(items[size_t(lo)], items[size_t(lo + (hi - lo) / 2)]);
      const Item& pivot = items[size_t(lo)];
      s32 i = lo + 1, j = hi;
      for (;;) {
        while (i <= hi && !Places(items[size_t(i)], pivot))
          ++i;
        while (j > lo && !Places(pivot, items[size_t(j)]))
          --j;
        if (i >= j)
          break;
        std::swap(items[size_t(i)], items[size_t(j)]);
        ++i;
        --j;
      }
      std::swap(items[size_t(lo)], items[size_t(j)]);
      // Left part lo..j-1, right part j+1..hi.
      s32 smallLo = lo, smallHi = j - 1, bigLo = j + 1, bigHi = hi;
      if (smallHi - smallLo > bigHi - bigLo) {
        std::swap(smallLo, bigLo);
        std::swap(smallHi, bigHi);
      }
      if (bigHi - bigLo >= 1 && depth < 32)
        stack[depth++] = {bigLo, bigHi};
      lo = smallLo;
      hi = smallHi;
    }
    if (!depth)
      return;
    lo = stack[--depth].first;
    hi = stack[depth].second;
  }
}

// Makes index the selection; notifies 6 when it changed.
void Choose(u32 frameId, CDropList* d, s32 index, bool notify) {
  if (index == d->selection)
    return;
  d->selection = index;
  Redraw(frameId);
  if (notify)
    FrameNotify(frameId, CTL_DROPLIST_NOTIFY_SELECTION, u32(index), 0);
  if (!FrameIsValid(frameId))
    return;
  if (const u32 list = List(frameId))
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, FrameMsgValue(u32(index)), nullptr);
}

// The first item whose text begins with the typed letters, or -1.
s32 FindTyped(u32 frameId, const CDropList* d) {
  for (u32 i = 0; i < d->items.size(); ++i) {
    char16_t text[TYPE_AHEAD_CHARS] = {};
    CtlDropListGetItemText(frameId, i, TYPE_AHEAD_CHARS, text);
    u32 n = 0;
    while (n < d->typedCount && text[n] && Lower(text[n]) == Lower(d->typed[n]))
      ++n;
    if (n == d->typedCount)
      return s32(i);
  }
  return -1;
}

// True when the key was consumed.
bool Key(const FrameMsgHeader* hdr, CDropList* d, u32 key) {
  const u32 frameId = hdr->frameId;
  const bool open = List(frameId) != 0;
  const s32 count = s32(d->items.size());
  s32 next = d->selection;
  switch (key) {
    case KEY_ESCAPE:
    case KEY_ENTER:
    case KEY_PAD_ENTER:
      if (!open)
        return false;
      Close(frameId, hdr);
      return true;
    case KEY_DOWN:
    case KEY_RIGHT:
      if (!open) {
        Open(frameId, hdr, d);
        if (FrameIsValid(frameId))
          FrameNotify(frameId, CTL_DROPLIST_NOTIFY_OPENED, 0, 0);
        return true;
      }
      if (count)
        next = d->selection < 0 ? 0 : std::min(d->selection + 1, count - 1);
      break;
    case KEY_UP:
    case KEY_LEFT:
      if (!open)
        return false;
      if (count)
        next = d->selection < 0 ? count - 1 : std::max(d->selection - 1, 0);
      break;
    default: {
      if (!(hdr->styles & CTL_STYLE_TAB_STOP) || !open)
        return false;
      if (d->typedCount < TYPE_AHEAD_CHARS)
        d->typed[d->typedCount++] = key == KEY_SPACE ? u' ' : char16_t(key);
      const s32 found = FindTyped(frameId, d);
      if (found >= 0)
        next = found;
      FrameKillTimer(frameId, TYPE_AHEAD_TIMER);
      FrameSetTimer(frameId, TYPE_AHEAD_TIMER, TYPE_AHEAD_SECONDS);
      break;
    }
  }
  Choose(frameId, d, next, true);
  return true;
}

void TextReady(u32 frameId, CDropList* d, const FrameTextReadyMsg* ready) {
  for (Item& item : d->items) {
    if (item.loadKey != ready->requestId)
      continue;
    ASSERTMSG(!item.decoded, "ptr->offset == (unsigned)-1");
    item.decoded = true;
    item.text = ready->text ? ready->text : u"";
    break;
  }
  Sort(d);
  Redraw(frameId);
  FrameUpdateLayout(frameId);
}

// The row of the open list under a point of the drop list, or -1.
s32 RowUnder(u32 frameId, const FrameMouseMsg* m) {
  const u32 list = List(frameId);
  if (!list)
    return -1;
  const float point[2] = {m->x, m->y};
  float local[2];
  FrameConvertPoint(local, frameId, point, list);
  return RowAt(list, local[0], local[1]);
}

bool Selectable(const CDropList* d, s32 row) {
  return row >= 0 && u32(row) < d->items.size() && d->items[size_t(row)].selectable;
}

void Handle(const FrameMsgHeader* hdr, CDropList* d, void* msg, void* param, bool* consumed) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!(done->invalidLayers & LAYER_TEXT_MASK) || d->selection < 0 ||
          u32(d->selection) >= d->items.size())
        break;
      const Item& item = d->items[size_t(d->selection)];
      if (!item.decoded)
        break;
      const float rect[4] = {0, 0, done->width, done->height};
      FrameSendTextMessage(frameId, CTL_DROPLIST_MSG_DRAW_TEXT, item.text.c_str(),
                           u32(item.text.size()), rect, 0, 0, 0, 0, nullptr);
      break;
    }
    case FRAME_MSG_KEY_DOWN:
      *consumed = Key(hdr, d, static_cast<const FrameKeyMsg*>(msg)->key);
      break;
    case FRAME_MSG_FOCUS:
      if (!FrameMsgValueOf(msg))
        Close(frameId, hdr);
      if (FrameIsValid(frameId))
        Redraw(frameId);
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0)
        break;
      if (List(frameId)) {
        Close(frameId, hdr);
      } else {
        Open(frameId, hdr, d);
        if (FrameIsValid(frameId))
          FrameNotify(frameId, CTL_DROPLIST_NOTIFY_OPENED, 0, 0);
      }
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!(m->buttonState & 1))
        break;
      const s32 row = RowUnder(frameId, m);
      if (row >= 0)
        FrameSendMessage(List(frameId), CTL_LIST_MSG_SELECT, FrameMsgValue(u32(row)), nullptr);
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0 || !List(frameId))
        break;
      const s32 row = RowUnder(frameId, m);
      if (Selectable(d, row))
        Choose(frameId, d, row, true);
      if (FrameIsValid(frameId))
        Close(frameId, hdr);
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (FrameGetChildId(n->frameId) != CTL_DROPLIST_CHILD_LIST ||
          FrameGetParent(n->frameId) != frameId)
        break;
      if (n->notifyId == FRAME_NOTIFY_CREATED) {
        Redraw(frameId);
      } else if (n->notifyId == FRAME_NOTIFY_DESTROYING) {
        FrameNotify(frameId, CTL_DROPLIST_NOTIFY_CLOSED, 0, 0);
        if (FrameIsValid(frameId))
          Redraw(frameId);
      } else if (n->notifyId == CTL_LIST_NOTIFY_ACTIVATE ||
                 n->notifyId == CTL_LIST_NOTIFY_CONTEXT) {
        const auto* row = reinterpret_cast<const CtlListNotifyRow*>(n->param);
        if (row && Selectable(d, row->row))
          Choose(frameId, d, row->row, true);
        if (FrameIsValid(frameId))
          Close(frameId, hdr);
      }
      break;
    }
    case FRAME_MSG_SHOW:
      if (!FrameMsgValueOf(msg))
        Close(frameId, hdr);
      break;
    case FRAME_MSG_LAYOUT:
      PlaceList(frameId, d, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE:
      Measure(frameId, d, static_cast<const FrameMeasureMsg*>(msg));
      break;
    case FRAME_MSG_TEXT_STYLE:
      FrameClearContent(frameId);
      FrameUpdateLayout(frameId);
      break;
    case FRAME_MSG_TEXT_READY:
      TextReady(frameId, d, static_cast<const FrameTextReadyMsg*>(msg));
      break;
    case FRAME_MSG_TIMER:
      if (static_cast<const FrameTimerMsg*>(msg)->timerId == TYPE_AHEAD_TIMER)
        d->typedCount = 0;
      break;
    case FRAME_MSG_LANGUAGE:
      for (Item& item : d->items)
        if (item.decoded)
          Decode(frameId, &item);
      break;
    case CTL_DROPLIST_MSG_ADD:
    case CTL_DROPLIST_MSG_ADD_DISABLED: {
      const auto* entry = static_cast<const CtlDropListEntry*>(msg);
      ASSERTMSG(entry && entry->codedText, "text");
      if (entry && entry->codedText)
        Add(frameId, d, entry->codedText, entry->data, hdr->msgId == CTL_DROPLIST_MSG_ADD);
      break;
    }
    case CTL_DROPLIST_MSG_CLEAR:
      Close(frameId, hdr);
      if (!FrameIsValid(frameId))
        break;
      d->items.clear();
      d->selection = CTL_DROPLIST_INDEX_NULL;
      Redraw(frameId);
      FrameUpdateLayout(frameId);
      break;
    case CTL_DROPLIST_MSG_CLOSE:
      Close(frameId, hdr);
      break;
    case CTL_DROPLIST_MSG_GET_COUNT:
      if (msg)
        *static_cast<u32*>(msg) = u32(d->items.size());
      break;
    case CTL_DROPLIST_MSG_GET_SELECTION:
      if (msg)
        *static_cast<u32*>(msg) = u32(d->selection);
      break;
    case CTL_DROPLIST_MSG_GET_TEXT: {
      const auto* t = static_cast<const CtlDropListText*>(msg);
      if (!t || !t->buffer || !t->maxChars)
        break;
      ASSERTMSG(t->index < d->items.size(), "msg->index < prop->items.Count()");
      if (t->index >= d->items.size()) {
        t->buffer[0] = 0;
        break;
      }
      const Item& item = d->items[t->index];
      StrCopy(t->buffer, item.decoded ? item.text.c_str() : u"", t->maxChars);
      break;
    }
    case CTL_DROPLIST_MSG_GET_DATA: {
      auto* out = static_cast<CtlDropListData*>(msg);
      if (!out)
        break;
      ASSERTMSG(out->index < d->items.size(), "msg->index < prop->items.Count()");
      if (out->index < d->items.size())
        out->data = d->items[out->index].data;
      break;
    }
    case CTL_DROPLIST_MSG_OPEN:
      if (!List(frameId))
        Open(frameId, hdr, d);
      break;
    case CTL_DROPLIST_MSG_SET_MAX_HEIGHT: {
      const auto* height = static_cast<const float*>(msg);
      if (height) {
        d->maxHeight = *height;
        if (List(frameId))
          FrameUpdateLayout(frameId);
      }
      break;
    }
    case CTL_DROPLIST_MSG_SELECT: {
      s32 index = s32(FrameMsgValueOf(msg));
      if (index == -1)
        index = s32(d->items.size()) - 1;
      ASSERTMSG(index == -1 || u32(index) < d->items.size(),
                "selection == (unsigned)-1 || selection < prop->items.Count()");
      if (index < -1 || index >= s32(d->items.size()))
        break;
      Choose(frameId, d, index, false);
      break;
    }
    case CTL_DROPLIST_MSG_SET_SORT:
      d->sort = reinterpret_cast<CtlDropListSortFunc>(msg);
      Sort(d);
      Redraw(frameId);
      break;
    case CTL_DROPLIST_MSG_SET_DATA: {
      const auto* pair = static_cast<const u32*>(msg);
      if (!pair)
        break;
      const u32 index = pair[0] == u32(-1) ? u32(d->items.size()) - 1 : pair[0];
      ASSERTMSG(pair[0] == u32(-1) || pair[0] < d->items.size(),
                "msg.index == (unsigned)-1 || msg.index < prop->items.Count()");
      if (index < d->items.size())
        d->items[index].data = pair[1];
      break;
    }
    case CTL_DROPLIST_MSG_DRAW_TEXT: {
      FrameAddTextContentFromRecord(frameId, *static_cast<const FrameTextLayoutRecord*>(msg));
      break;
    }
  }
}

}  // namespace ctldroplist_impl

u32 CtlDropListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctldroplist_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* d = new CDropList();
      *hdr->param = reinterpret_cast<unsigned_ptr>(d);
      for (const char16_t* coded = *static_cast<const char16_t* const*>(msg); coded && *coded;
           coded += Length(coded) + 1)
        Add(hdr->frameId, d, coded, 0, true);
      d->selection = d->items.empty() ? CTL_DROPLIST_INDEX_NULL : 0;
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_LANGUAGE);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 != 0)
        break;
      const float* r = paint->rect;
      const float side = r[3] - r[1];
      const float button[4] = {std::max(r[0], r[2] - side), r[1], r[2], r[3]};
      const float field[4] = {r[0], r[1], button[0], r[3]};
      CtlAddFlatQuad(hdr->frameId, field, CTL_DROPLIST_COLOR_FIELD, paint->layer, nullptr);
      CtlAddFlatQuad(hdr->frameId, button,
                     List(hdr->frameId) ? CTL_DROPLIST_COLOR_BUTTON_OPEN
                                        : CTL_DROPLIST_COLOR_BUTTON,
                     paint->layer, paint->outModel);
      return 0;
    }
    case FRAME_MSG_GET_BORDERS: {
      float* borders = static_cast<float*>(param);
      if (borders) {
        borders[0] = 0;
        borders[1] = 0;
        borders[2] = 16;
        borders[3] = 0;
      }
      return 0;
    }
  }
  bool consumed = false;
  if (CDropList* d = Of(hdr))
    Handle(hdr, d, msg, param, &consumed);
  if (consumed || !FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlDropListAddEntry(u32 frameId, const char16_t* codedText, u32 data) {
  ASSERTMSG(codedText, "text");
  if (!codedText)
    return;
  CtlDropListEntry entry = {codedText, data};
  FrameSendMessage(frameId, CTL_DROPLIST_MSG_ADD, &entry, nullptr);
}

void CtlDropListAddDisabledEntry(u32 frameId, const char16_t* codedText, u32 data) {
  ASSERTMSG(codedText, "text");
  if (!codedText)
    return;
  CtlDropListEntry entry = {codedText, data};
  FrameSendMessage(frameId, CTL_DROPLIST_MSG_ADD_DISABLED, &entry, nullptr);
}

void CtlDropListGetItemText(u32 frameId, u32 index, u32 maxChars, char16_t* buffer) {
  CtlDropListText text = {index, maxChars, buffer};
  FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_TEXT, &text, nullptr);
}

u32 CtlDropListGetItemData(u32 frameId, u32 index) {
  CtlDropListData data = {index, 0};
  FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_DATA, &data, nullptr);
  return data.data;
}

bool CtlDropListIsOpen(u32 frameId) {
  ASSERTMSG(frameId, "frameId");
  return frameId && FrameGetChild(frameId, CTL_DROPLIST_CHILD_LIST) != 0;
}
