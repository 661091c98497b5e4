// The list control.
#include "engine/controls/ctllist.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"

// Named after the file: the library's files compile in batches.
namespace ctllist_impl {

constexpr u32 SCROLL_CHILD = 0;
constexpr u32 LAYOUT_SCROLL_LEFT = 0x900;
constexpr u32 LAYOUT_SCROLL_RIGHT = 0xA00;
constexpr u32 MOUSE_FLAGS = 36;
constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_UP = 29;
constexpr u32 KEY_RIGHT = 30;
constexpr u32 KEY_LEFT = 31;
constexpr float FIT_EPSILON = 0.00001f;
constexpr float VISIBLE_SLACK = 0.25f;

// Text ids are private to the list control: one counter for every list.
u32 s_textId;

struct Item {
  float pos[2] = {0, 0};
  float size[2] = {0, 0};
  float hitHeight = 0;
  bool measured = false;
  u32 flags = 0;
  u32 param = 0;
  u32 color = 0;
  u32 textFlags = 0;
  u32 fieldMask = 0;
  u32 textId = 0;
  bool hasText = false;
  std::u16string chars;  // coded text, NUL, then the decoded text
  s32 offsetResolved = -1;
  std::vector<u32> images;
  std::vector<u8> data;

  const char16_t* Decoded() const {
    return offsetResolved >= 0 ? chars.c_str() + offsetResolved : nullptr;
  }
};

using Row = std::vector<std::unique_ptr<Item>>;

struct CList {
  u32 frameId = 0;
  bool ownerDraw = false;
  float outer[2] = {0, 0};
  float dims[2] = {0, 0};
  HFrameImageList imageList = nullptr;
  u32 pageRows = 1;
  u32 top = 0;
  u32 visibleRows = 0;
  std::vector<Row> rows;
  float scrollWidth = 0;
  s32 selection = -1;
  s32 hover[2] = {-1, -1};  // column, row
  std::vector<float> widths;
};

CList* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CList*>(*hdr->param) : nullptr;
}

bool Styled(const CList* l, u32 style) {
  return FrameTestStyles(l->frameId, style) != 0;
}
bool HasHeader(const CList* l) {
  return Styled(l, CTL_LIST_STYLE_HEADER);
}
u32 FirstRow(const CList* l) {
  return HasHeader(l) ? 1 : 0;
}
u32 Columns(const CList* l) {
  return u32(l->widths.size());
}
bool IsItem(const CList* l, u32 row) {
  return row < l->rows.size();
}
bool Selectable(const CList* l, u32 row) {
  return IsItem(l, row) && !l->rows[row].empty() &&
         !(l->rows[row][0]->flags & CTL_LIST_ITEM_UNSELECTABLE);
}

CtlListMetrics Metrics(const CList* l) {
  CtlListMetrics m = {};
  FrameSendMessage(l->frameId, CTL_LIST_MSG_METRICS, nullptr, &m);
  return m;
}

float LineHeight(const CList* l) {
  return FrameGetLineHeight(l->frameId);
}

u32 Bar(const CList* l) {
  return FrameGetChild(l->frameId, SCROLL_CHILD);
}

void SendBar(const CList* l, u32 msgId, void* msg) {
  if (u32 bar = Bar(l))
    FrameSendMessage(bar, msgId, msg, nullptr);
}

void SendRange(CList* l) {
  const u32 items = u32(l->rows.size()) - FirstRow(l);
  const s32 range[2] = {0, s32(items ? items - 1 : 0)};
  SendBar(l, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range));
}

s32 BarPosition(const CList* l) {
  if (Styled(l, CTL_LIST_STYLE_ORIGIN_BOTTOM))
    return std::max(s32(l->rows.size()) - s32(l->pageRows) - s32(l->top), 0);
  return s32(l->top);
}

void SendPosition(CList* l) {
  SendBar(l, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(u32(BarPosition(l))));
}

void ForgetAll(CList* l) {
  for (Row& row : l->rows)
    for (auto& item : row)
      item->measured = false;
}

void ResetHover(CList* l) {
  l->hover[0] = l->hover[1] = -1;
}

// Starts decoding the item's coded text under a new id.
void Decode(CList* l, Item* item) {
  if (item->offsetResolved >= 0)
    item->chars.resize(item->offsetResolved - 1);
  item->offsetResolved = -1;
  item->measured = false;
  item->textId = ++s_textId;
  FrameTextLoad(l->frameId, item->chars.c_str(), item->textId);
}

// ---------------------------------------------------------------------------
// Measuring

void MeasureItem(CList* l, u32 row, u32 column, Item* item, float availWidth, float availHeight) {
  if (item->measured)
    return;
  item->measured = true;
  if (l->ownerDraw) {
    float dims[2] = {0, 0};
    CtlListNotifyMeasure n = {s32(row), s32(column), availWidth, availHeight, dims};
    FrameNotify(l->frameId, CTL_LIST_NOTIFY_MEASURE_ITEM, 0, CtlPtrValue(&n));
    item->size[0] = dims[0];
    item->size[1] = dims[1];
    return;
  }
  const char16_t* text = item->Decoded();
  if (!text) {
    item->size[0] = 0;
    item->size[1] = 3;
    return;
  }
  const float line = LineHeight(l);
  const float indent = float(item->images.size()) * line;
  const float rect[4] = {0, 0, std::max(availWidth - indent, 0.0f), availHeight};
  float out[2] = {0, 0};
  const u32 layoutFlags = (item->flags & CTL_LIST_ITEM_TEXT_LAYOUT) ? 0x10 : 0;
  FrameMeasureText(out, l->frameId, text, u32(-1), rect, layoutFlags, FRAME_TEXT_STYLE_DEFAULT, 0,
                   nullptr);
  item->size[0] = out[0] + indent;
  item->size[1] = std::max(out[1], line);
}

float ColumnWidth(const CList* l, u32 column) {
  return l->widths[column] * l->dims[0];
}

float RowHeight(CList* l, u32 row) {
  float height = 0;
  for (u32 c = 0; c < l->rows[row].size(); ++c) {
    Item* item = l->rows[row][c].get();
    MeasureItem(l, row, c, item, ColumnWidth(l, c), l->dims[1]);
    height = std::max(height, item->size[1]);
  }
  return height;
}

// The top row a page starts with (the first row after the header).
u32 TopRow(const CList* l) {
  return l->top + FirstRow(l);
}

void ComputePageRows(CList* l) {
  const CtlListMetrics m = Metrics(l);
  float sum = HasHeader(l) && !l->rows.empty() ? RowHeight(l, 0) : 0;
  u32 count = 0;
  for (s32 row = s32(l->rows.size()) - 1; row >= s32(FirstRow(l)); --row) {
    float h = RowHeight(l, u32(row));
    if (u32(row) != TopRow(l))
      h += m.rowSpacing;
    if (sum + h > l->dims[1] + FIT_EPSILON)
      break;
    sum += h;
    ++count;
  }
  if (count < 2)
    count = 1;
  if (count != l->pageRows) {
    l->pageRows = count;
    SendBar(l, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(count));
  }
}

void ScrollTo(CList* l, s32 top) {
  const s32 limit = s32(l->rows.size()) - s32(l->pageRows) - s32(FirstRow(l));
  top = std::clamp(top, 0, std::max(limit, 0));
  if (u32(top) == l->top)
    return;
  l->top = u32(top);
  l->visibleRows = 0;
  FrameClearContent(l->frameId);
  SendPosition(l);
}

void Redraw(CList* l) {
  FrameClearContent(l->frameId);
}

// ---------------------------------------------------------------------------
// Selection

void Select(CList* l, s32 row, bool notify) {
  if (Styled(l, CTL_LIST_STYLE_NO_SELECT))
    return;
  ASSERTMSG(row == -1 || IsItem(l, u32(row)), "index == (unsigned)-1 || IsItem(index)");
  if (row != -1 && !IsItem(l, u32(row)))
    return;
  if (row != l->selection) {
    if (row != -1 && !Selectable(l, u32(row)))
      row = -1;
    l->selection = row;
    if (row != -1 && l->visibleRows) {
      const u32 r = u32(row) - FirstRow(l);
      if (r < l->top)
        ScrollTo(l, s32(r));
      else if (r >= l->top + l->visibleRows - FirstRow(l))
        ScrollTo(l, s32(r) - s32(l->visibleRows - FirstRow(l)) + 1);
    }
    Redraw(l);
  }
  if (notify)
    FrameNotify(l->frameId, CTL_LIST_NOTIFY_SELECTION, u32(l->selection), 0);
}

// ---------------------------------------------------------------------------
// Rows

void FreeRow(CList* l, u32 row) {
  if (!l->rows[row].empty())
    FrameNotify(l->frameId, CTL_LIST_NOTIFY_FREE_ROW, row, 0);
}

void StoreItem(CList* l, const CtlListItem& rec, u32 row) {
  ASSERTMSG(rec.index < l->rows.size(), "msg->index < m_rowArray.Count()");
  ASSERTMSG(!rec.imageCount || rec.images, "!imageCount || images");
  ASSERTMSG(!rec.dataBytes || rec.data, "!dataBytes || data");
  auto item = std::make_unique<Item>();
  if (rec.imageCount && rec.images)
    item->images.assign(rec.images, rec.images + rec.imageCount);
  if (rec.dataBytes && rec.data) {
    const u8* bytes = static_cast<const u8*>(rec.data);
    item->data.assign(bytes, bytes + rec.dataBytes);
  }
  item->fieldMask = rec.fieldMask;
  if (rec.fieldMask & FIELD_FLAGS)
    item->flags = rec.flags;
  if (rec.fieldMask & FIELD_PARAM)
    item->param = rec.param;
  if (rec.fieldMask & FIELD_COLOR) {
    item->color = rec.color;
    item->textFlags = rec.textFlags;
  }
  l->rows[row].push_back(std::move(item));
  Item* stored = l->rows[row].back().get();
  if ((rec.fieldMask & FIELD_TEXT) && rec.text) {
    stored->hasText = true;
    stored->chars = rec.text;
    Decode(l, stored);
  }
}

void Insert(CList* l, const CtlListItem* records) {
  u32 at = u32(l->rows.size());
  if ((records[0].fieldMask & FIELD_INDEX) && records[0].index < l->rows.size())
    at = records[0].index;
  const bool header = HasHeader(l);
  ASSERTMSG(!(header && at == CTL_LIST_INDEX_HEADER) || l->rows.empty(),
            "!(header && insert == CTL_LIST_INDEX_HEADER) || !m_rowArray.Count()");
  if (header && at == CTL_LIST_INDEX_HEADER && !l->rows.empty())
    return;
  l->rows.insert(l->rows.begin() + at, Row());
  for (u32 c = 0; c < Columns(l); ++c) {
    CtlListItem rec = records[c];
    rec.index = at;
    rec.column = c;
    StoreItem(l, rec, at);
  }
  ResetHover(l);
  if (l->selection >= s32(at))
    ++l->selection;
  FrameUpdateLayout(l->frameId);
  Redraw(l);
  SendRange(l);
  if (Styled(l, CTL_LIST_STYLE_ORIGIN_BOTTOM))
    SendPosition(l);
}

s32 NearestSelectable(const CList* l, s32 at) {
  for (s32 r = std::min(at, s32(l->rows.size()) - 1); r >= s32(FirstRow(l)); --r)
    if (Selectable(l, u32(r)))
      return r;
  for (s32 r = at + 1; r < s32(l->rows.size()); ++r)
    if (Selectable(l, u32(r)))
      return r;
  return -1;
}

void Delete(CList* l, s32 row) {
  if (row == -1)
    row = l->selection;
  const bool valid = row >= s32(FirstRow(l)) && IsItem(l, u32(row));
  ASSERTMSG(valid, "msg->index < m_rowArray.Count()");
  if (!valid)
    return;
  ResetHover(l);
  FreeRow(l, u32(row));
  if (!FrameIsValid(l->frameId) || u32(row) >= l->rows.size())
    return;
  l->rows.erase(l->rows.begin() + row);
  ScrollTo(l, s32(l->top));
  if (l->selection > row) {
    --l->selection;
  } else if (l->selection == row) {
    l->selection = -1;
    Select(l, NearestSelectable(l, row), true);
  }
  l->visibleRows = 0;
  FrameUpdateLayout(l->frameId);
  Redraw(l);
  SendRange(l);
  if (Styled(l, CTL_LIST_STYLE_ORIGIN_BOTTOM))
    SendPosition(l);
}

void Clear(CList* l) {
  for (s32 r = s32(l->rows.size()) - 1; r >= s32(FirstRow(l)); --r) {
    FreeRow(l, u32(r));
    if (u32(r) < l->rows.size())
      l->rows.erase(l->rows.begin() + r);
  }
  l->selection = -1;
  l->visibleRows = 0;
  l->top = 0;
  ResetHover(l);
  ForgetAll(l);
  FrameInvalidateLayout(l->frameId);
  Redraw(l);
  FrameUpdateLayout(l->frameId);
  SendRange(l);
  ComputePageRows(l);
}

void Move(CList* l, const u32* indices) {
  const u32 src = indices[0];
  const u32 dst = indices[1];
  ASSERTMSG(IsItem(l, src) && IsItem(l, dst), "index == (unsigned)-1 || IsItem(index)");
  if (!IsItem(l, src) || !IsItem(l, dst))
    return;
  if (HasHeader(l)) {
    ASSERTMSG(src != CTL_LIST_INDEX_HEADER, "msg.srcIndex != CTL_LIST_INDEX_HEADER");
    ASSERTMSG(dst != CTL_LIST_INDEX_HEADER, "msg.dstIndex != CTL_LIST_INDEX_HEADER");
    if (src == CTL_LIST_INDEX_HEADER || dst == CTL_LIST_INDEX_HEADER)
      return;
  }
  if (src == dst)
    return;
  Row moved = std::move(l->rows[src]);
  l->rows.erase(l->rows.begin() + src);
  l->rows.insert(l->rows.begin() + dst, std::move(moved));
  const s32 s = l->selection;
  if (s == s32(src))
    l->selection = s32(dst);
  else if (dst < src && s >= s32(dst) && s < s32(src))
    ++l->selection;
  else if (dst > src && s > s32(src) && s <= s32(dst))
    --l->selection;
  ResetHover(l);
  Redraw(l);
}

Item* ItemAt(CList* l, u32 row, u32 column) {
  if (Columns(l) < 2)
    column = 0;
  if (!IsItem(l, row) || column >= l->rows[row].size())
    return nullptr;
  return l->rows[row][column].get();
}

bool Matches(const Item* item, const CtlListItem& t) {
  if (t.fieldMask & FIELD_TEXT) {
    if (!item->Decoded() || !t.text || std::u16string(item->chars.c_str()) != t.text)
      return false;
  }
  if ((t.fieldMask & FIELD_FLAGS) && item->flags != t.flags)
    return false;
  if (t.fieldMask & FIELD_IMAGES) {
    if (t.imageCount > item->images.size() ||
        (t.imageCount && !std::equal(t.images, t.images + t.imageCount, item->images.begin())))
      return false;
  }
  if (t.fieldMask & FIELD_DATA) {
    if (t.dataBytes > item->data.size() ||
        (t.dataBytes && std::memcmp(t.data, item->data.data(), t.dataBytes) != 0))
      return false;
  }
  if ((t.fieldMask & FIELD_PARAM) && item->param != t.param)
    return false;
  if ((t.fieldMask & FIELD_COLOR) && (item->textFlags != t.textFlags || item->color != t.color))
    return false;
  return true;
}

void Find(CList* l, CtlListItem* t) {
  t->index = u32(-1);
  const u32 column = Columns(l) < 2 ? 0 : t->column;
  for (u32 r = FirstRow(l); r < l->rows.size(); ++r) {
    if (column < l->rows[r].size() && Matches(l->rows[r][column].get(), *t)) {
      t->index = r;
      return;
    }
  }
}

void Read(CList* l, CtlListItem* rec) {
  const u32 row = rec->index == u32(-1) ? u32(l->selection) : rec->index;
  Item* item = ItemAt(l, row, rec->column);
  if (!item) {
    rec->index = u32(-1);
    return;
  }
  if ((rec->fieldMask & FIELD_TEXT) && rec->text && rec->textChars) {
    const char16_t* text = item->Decoded();
    std::u16string s = text ? text : u"";
    const size_t n = std::min<size_t>(s.size(), rec->textChars - 1);
    std::copy(s.begin(), s.begin() + n, rec->text);
    rec->text[n] = 0;
  }
  if (rec->fieldMask & FIELD_IMAGES) {
    const u32 n = std::min<u32>(rec->imageCount, u32(item->images.size()));
    if (n)
      std::copy(item->images.begin(), item->images.begin() + n, const_cast<u32*>(rec->images));
    rec->imageCount = n;
  }
  if (rec->fieldMask & FIELD_DATA) {
    const u32 n = std::min<u32>(rec->dataBytes, u32(item->data.size()));
    if (n)
      std::memcpy(const_cast<void*>(rec->data), item->data.data(), n);
    rec->dataBytes = n;
  }
  if (rec->fieldMask & FIELD_FLAGS)
    rec->flags = item->flags;
  if (rec->fieldMask & FIELD_PARAM)
    rec->param = item->param;
  if (rec->fieldMask & FIELD_COLOR) {
    rec->color = item->color;
    rec->textFlags = item->textFlags;
  }
}

void Write(CList* l, const CtlListItem& rec) {
  Item* item = ItemAt(l, rec.index, rec.column);
  ASSERTMSG(item, "msg->index < m_rowArray.Count()");
  if (!item)
    return;
  const bool imagesFit = !(rec.fieldMask & FIELD_IMAGES) || rec.imageCount <= item->images.size();
  const bool dataFits = !(rec.fieldMask & FIELD_DATA) || rec.dataBytes <= item->data.size();
  ASSERTMSG(imagesFit, "imageCount <= item->imageCount");
  ASSERTMSG(dataFits, "dataBytes <= item->dataBytes");
  if (!imagesFit || !dataFits)
    return;
  item->fieldMask = rec.fieldMask;
  if (rec.fieldMask & FIELD_FLAGS)
    item->flags = rec.flags;
  if (rec.fieldMask & FIELD_PARAM)
    item->param = rec.param;
  if (rec.fieldMask & FIELD_COLOR) {
    item->color = rec.color;
    item->textFlags = rec.textFlags;
  }
  if ((rec.fieldMask & FIELD_IMAGES) && rec.imageCount)
    std::copy(rec.images, rec.images + rec.imageCount, item->images.begin());
  if ((rec.fieldMask & FIELD_DATA) && rec.dataBytes)
    std::memcpy(item->data.data(), rec.data, rec.dataBytes);
  if ((rec.fieldMask & FIELD_TEXT) && rec.text) {
    item->hasText = true;
    item->offsetResolved = -1;
    item->chars = rec.text;
    Decode(l, item);
    FrameUpdateLayout(l->frameId);
  }
  item->measured = false;
  Redraw(l);
}

// ---------------------------------------------------------------------------
// Layout and placing

void ComputeInner(CList* l) {
  const CtlListMetrics m = Metrics(l);
  l->dims[0] = l->outer[0] - m.leftBorder - m.rightBorder - float(Columns(l)) * m.columnSpacing -
               l->scrollWidth;
  l->dims[1] = l->outer[1] - m.topBorder - m.bottomBorder;
  l->dims[0] = std::max(l->dims[0], 0.0f);
  l->dims[1] = std::max(l->dims[1], 0.0f);
}

void Layout(CList* l, const FrameLayoutMsg* m) {
  const bool sizeChanged = m->width != l->outer[0] || m->height != l->outer[1];
  if (sizeChanged)
    ForgetAll(l);
  l->outer[0] = m->width;
  l->outer[1] = m->height;
  ComputeInner(l);
  ComputePageRows(l);
  if (u32 bar = Bar(l)) {
    const bool shown = Styled(l, CTL_LIST_STYLE_SCROLL_ALWAYS) || CtlScrollIsNeeded(bar);
    FrameShow(bar, shown);
    float width = 0;
    if (shown) {
      float dims[2] = {0, 0};
      const float avail[2] = {0, m->height};
      FrameMeasure(dims, bar, avail);
      width = dims[0] + 0.25f * LineHeight(l);
    }
    if (width != l->scrollWidth) {
      l->scrollWidth = width;
      ForgetAll(l);
      ComputeInner(l);
      ComputePageRows(l);
    }
  }
  const u32 top = l->top;
  ScrollTo(l, s32(top));
  if (l->top == top)
    SendPosition(l);
  if (sizeChanged)
    Redraw(l);
}

void DrawItem(CList* l, u32 row, u32 column, Item* item, const float rect[4]) {
  const u32 frameId = l->frameId;
  if (l->ownerDraw) {
    TArray<HGrModel> models;
    CtlListNotifyDraw n = {s32(row), s32(column), {rect[0], rect[1], rect[2], rect[3]},
                           item->pos[0], item->pos[1], &models};
    FrameNotify(frameId, CTL_LIST_NOTIFY_DRAW_ITEM, 0, CtlPtrValue(&n));
    if (FrameIsValid(frameId) && models.Count()) {
      FrameAddModels(frameId, models.Count(), models.Ptr(), CTL_LIST_LAYER_ITEMS);
      for (u32 i = 0; i < models.Count(); ++i)
        HandleClose(models.Ptr()[i]);
    }
    return;
  }
  const char16_t* text = item->Decoded();
  if (!text) {
    const float quad[4] = {rect[0], rect[1] + 1, rect[2], rect[1] + 2};
    CtlAddFlatQuad(frameId, quad, CTL_LIST_COLOR_PLACEHOLDER, CTL_LIST_LAYER_ITEMS, nullptr);
    return;
  }
  const float line = LineHeight(l);
  const float textRect[4] = {rect[0] + float(item->images.size()) * line, rect[1], rect[2],
                             rect[3]};
  const u32 layoutFlags = (item->flags & CTL_LIST_ITEM_TEXT_LAYOUT) ? 0x10 : 0;
  if (item->fieldMask & FIELD_COLOR) {
    FrameAddTextContent(frameId, text, u32(-1), textRect, layoutFlags | item->textFlags,
                        FRAME_TEXT_STYLE_DEFAULT, 0, item->color, nullptr, nullptr,
                        CTL_LIST_LAYER_ITEMS);
  } else {
    u32 msgId = CTL_LIST_MSG_TEXT;
    if (s32(row) == l->selection)
      msgId = CTL_LIST_MSG_TEXT_SELECTED;
    else if (item->flags & CTL_LIST_ITEM_UNSELECTABLE)
      msgId = CTL_LIST_MSG_TEXT_UNSELECTABLE;
    FrameSendTextMessage(frameId, msgId, text, FRAME_TEXT_STYLE_DEFAULT, textRect, layoutFlags, 0,
                         0, 0, nullptr);
  }
  if (!l->imageList)
    return;
  float x = rect[0];
  for (u32 index : item->images) {
    if (x + line > rect[2] + FIT_EPSILON)
      break;
    const float cell[4] = {x, rect[3] - line, x + line, rect[3]};
    FrameAddImageListContent(frameId, cell, l->imageList, index, CTL_LIST_LAYER_ITEMS, nullptr);
    x += line;
  }
}

void PlaceRows(CList* l, const FramePaintDoneMsg* paint) {
  if (!(paint->invalidLayers & (1u << CTL_LIST_LAYER_ITEMS)) &&
      !(paint->invalidLayers & (1u << CTL_LIST_LAYER_SELECTION)))
    return;
  const CtlListMetrics m = Metrics(l);
  const float limit = l->dims[1] + VISIBLE_SLACK;
  const bool header = HasHeader(l);
  const bool bottomUp = Styled(l, CTL_LIST_STYLE_ORIGIN_BOTTOM);
  std::vector<std::pair<u32, float>> placed;  // row, height
  float running = 0;
  bool fits = true;
  if (header && !l->rows.empty()) {
    const float h = RowHeight(l, 0);
    fits = h <= limit;
    if (fits) {
      running = h;
      placed.push_back({0, h});
    }
  }
  if (fits) {
    for (u32 r = TopRow(l); r < l->rows.size(); ++r) {
      float h = RowHeight(l, r);
      const float spacing = r == TopRow(l) ? 0 : m.rowSpacing;
      if (running + spacing + h > limit)
        break;
      running += spacing + h;
      placed.push_back({r, h});
    }
  }
  l->visibleRows = u32(placed.size());
  float offset = 0;
  bool first = true;
  for (auto [row, h] : placed) {
    if (!first && row != TopRow(l))
      offset += m.rowSpacing;
    first = false;
    const float y = bottomUp ? m.bottomBorder + offset : m.bottomBorder + l->dims[1] - offset - h;
    float x = m.leftBorder + (Styled(l, CTL_LIST_STYLE_SCROLL_LEFT) ? l->scrollWidth : 0);
    for (u32 c = 0; c < l->rows[row].size(); ++c) {
      Item* item = l->rows[row][c].get();
      const float point[2] = {x, y};
      float snapped[2];
      FrameSnapPoint(snapped, point);
      item->pos[0] = snapped[0];
      item->pos[1] = snapped[1];
      item->hitHeight = h + (row ? m.rowSpacing : 0);
      const float w = ColumnWidth(l, c);
      const float rect[4] = {item->pos[0], item->pos[1], item->pos[0] + w, item->pos[1] + h};
      if (paint->invalidLayers & (1u << CTL_LIST_LAYER_ITEMS))
        DrawItem(l, row, c, item, rect);
      if (!FrameIsValid(l->frameId))
        return;
      x += m.columnSpacing + w;
    }
    offset += h;
  }
  if (l->selection >= s32(TopRow(l)) && l->selection < s32(TopRow(l) + l->visibleRows) &&
      (paint->invalidLayers & (1u << CTL_LIST_LAYER_SELECTION))) {
    const u32 row = u32(l->selection);
    const Item* item = l->rows[row][0].get();
    const float h = RowHeight(l, row);
    const float rect[4] = {item->pos[0], item->pos[1], item->pos[0] + l->dims[0],
                           item->pos[1] + h};
    FrameSendContentMessage(l->frameId, CTL_LIST_PAINT_SELECTION, 0, rect,
                            CTL_LIST_LAYER_SELECTION, nullptr);
  }
}

// The item under a point in list coordinates.
bool HitTest(CList* l, float x, float y, s32* outRow, s32* outColumn) {
  *outRow = *outColumn = -1;
  if (!l->visibleRows)
    return false;
  const u32 end = TopRow(l) + l->visibleRows - FirstRow(l);
  if (end > l->rows.size()) {
    std::u16string ids;
    for (u32 f = l->frameId; f; f = FrameGetParent(f)) {
      // Appended apart: g++ 12 warns of an overlapping copy (falsely) in the
      // inlined operator+ of a literal and a string.
      std::string n = ",";
      n += std::to_string(FrameGetChildId(f));
      ids.append(n.begin(), n.end());
    }
    LogPrintf(2, u"Field out of bounds %s", ids.c_str());
    ASSERTMSG(false, "Field out of bounds");
    return false;
  }
  auto test = [&](u32 row) {
    for (u32 c = 0; c < l->rows[row].size(); ++c) {
      const Item* item = l->rows[row][c].get();
      if (x >= item->pos[0] && x < item->pos[0] + ColumnWidth(l, c) && y >= item->pos[1] &&
          y < item->pos[1] + item->hitHeight) {
        *outRow = s32(row);
        *outColumn = s32(c);
        return true;
      }
    }
    return false;
  };
  if (HasHeader(l) && !l->rows.empty() && test(0))
    return true;
  for (u32 r = TopRow(l); r < end; ++r)
    if (test(r))
      return true;
  return false;
}

void ToParent(const CList* l, float x, float y, float out[2]) {
  const float point[2] = {x, y};
  FrameConvertPoint(out, l->frameId, point, FrameGetParent(l->frameId));
}

void NotifyRowPoint(CList* l, u32 notifyId, const CtlListPoint* p) {
  const s32 row = p->row == -1 ? l->selection : p->row;
  CtlListNotifyRow n = {row, 0, 0, 0};
  ToParent(l, p->x, p->y, &n.x);
  FrameNotify(l->frameId, notifyId, 0, CtlPtrValue(&n));
}

void NotifyHover(CList* l, u32 notifyId, s32 column, s32 row, float x, float y) {
  Item* item = ItemAt(l, u32(row), u32(column));
  if (!item)
    return;
  CtlListNotifyHover n = {row, column, item->param, 0, 0, x - item->pos[0], y - item->pos[1]};
  ToParent(l, x, y, &n.x);
  FrameNotify(l->frameId, notifyId, 0, CtlPtrValue(&n));
}

void SetHover(CList* l, s32 column, s32 row, float x, float y) {
  if (column == l->hover[0] && row == l->hover[1])
    return;
  const s32 old[2] = {l->hover[0], l->hover[1]};
  l->hover[0] = column;
  l->hover[1] = row;
  if (old[1] != -1)
    NotifyHover(l, CTL_LIST_NOTIFY_LEAVE, old[0], old[1], x, y);
  if (row != -1 && FrameIsValid(l->frameId))
    NotifyHover(l, CTL_LIST_NOTIFY_ENTER, column, row, x, y);
}

void MouseDown(CList* l, const FrameMouseMsg* m) {
  s32 row, column;
  if (!HitTest(l, m->x, m->y, &row, &column) || !Selectable(l, u32(row)))
    return;
  Select(l, row, true);
  if (!FrameIsValid(l->frameId))
    return;
  Item* item = ItemAt(l, u32(row), u32(column));
  if (!item)
    return;
  if (m->button == 0 && m->doubleClick) {
    CtlListNotifyPoint n = {row, column, 0, 0};
    ToParent(l, m->x, m->y, &n.x);
    FrameNotify(l->frameId, CTL_LIST_NOTIFY_DOUBLE_CLICK, 0, CtlPtrValue(&n));
  } else if (m->buttonState == FRAME_MOUSE_LEFT) {
    CtlListNotifyPress n = {row,
                            column,
                            item->param,
                            0,
                            0,
                            m->x - item->pos[0],
                            m->y - item->pos[1],
                            ColumnWidth(l, u32(column)),
                            item->size[1],
                            m->buttonState,
                            m->modifiers};
    ToParent(l, m->x, m->y, &n.x);
    FrameNotify(l->frameId, CTL_LIST_NOTIFY_PRESS, 0, CtlPtrValue(&n));
  }
}

void Drag(CList* l, u32 msgId, const FrameDragMsg* d) {
  static constexpr u32 NOTIFY[] = {CTL_LIST_NOTIFY_DRAG_END, CTL_LIST_NOTIFY_DRAG_MOVE,
                                   CTL_LIST_NOTIFY_DROP, 0, CTL_LIST_NOTIFY_DRAG_OVER};
  const u32 notifyId = NOTIFY[msgId - FRAME_MSG_DRAG_SOURCE];
  s32 row, column;
  CtlListNotifyDrag n = {-1, 0, 0, 0, 0, 0, d};
  if (HitTest(l, d->x, d->y, &row, &column)) {
    const Item* item = ItemAt(l, u32(row), u32(column));
    n.row = row;
    n.param = item->param;
    ToParent(l, d->x, d->y, &n.x);
    n.itemX = d->x - item->pos[0];
    n.itemY = d->y - item->pos[1];
  }
  FrameNotify(l->frameId, notifyId, 0, CtlPtrValue(&n));
}

void Key(CList* l, const FrameKeyMsg* k) {
  s32 target = l->selection;
  const s32 count = s32(l->rows.size());
  if (k->key == KEY_DOWN || k->key == KEY_RIGHT) {
    for (s32 r = l->selection == -1 ? 0 : l->selection + 1; r < count; ++r)
      if (Selectable(l, u32(r))) {
        target = r;
        break;
      }
  } else if (k->key == KEY_UP || k->key == KEY_LEFT) {
    for (s32 r = l->selection == -1 ? count - 1 : l->selection - 1; r >= 0; --r)
      if (Selectable(l, u32(r))) {
        target = r;
        break;
      }
  }
  Select(l, target, true);
}

void BarNotify(CList* l, const FrameNotifyRecord* n) {
  const bool bottomUp = Styled(l, CTL_LIST_STYLE_ORIGIN_BOTTOM);
  const s32 sign = bottomUp ? -1 : 1;
  const s32 top = s32(l->top);
  const s32 visible = s32(l->visibleRows);
  switch (n->notifyId) {
    case CTL_SCROLL_NOTIFY_STEP_INC: ScrollTo(l, top + sign); break;
    case CTL_SCROLL_NOTIFY_STEP_DEC: ScrollTo(l, top - sign); break;
    case CTL_SCROLL_NOTIFY_PAGE_INC: ScrollTo(l, top + sign * (visible - 1)); break;
    case CTL_SCROLL_NOTIFY_PAGE_DEC: ScrollTo(l, top - sign * (visible + 1)); break;
    case CTL_SCROLL_NOTIFY_POS:
      if (bottomUp)
        ScrollTo(l, s32(l->rows.size()) - visible - s32(n->value));
      else
        ScrollTo(l, s32(n->value));
      break;
  }
}

void Measure(CList* l, const FrameMeasureMsg* m) {
  const CtlListMetrics metrics = Metrics(l);
  const float availWidth = m->availWidth - metrics.leftBorder - metrics.rightBorder -
                           metrics.columnSpacing * float(Columns(l) - 1) - l->scrollWidth;
  const float availHeight = m->availHeight - metrics.topBorder - metrics.bottomBorder;
  float widest = 0, height = 0;
  for (u32 r = 0; r < l->rows.size(); ++r) {
    float w = 0, h = 0;
    for (u32 c = 0; c < l->rows[r].size(); ++c) {
      Item* item = l->rows[r][c].get();
      item->measured = false;
      MeasureItem(l, r, c, item, l->widths[c] * availWidth, availHeight);
      w += item->size[0];
      h = std::max(h, item->size[1]);
      item->measured = false;
    }
    if (r != TopRow(l))
      h += metrics.rowSpacing;
    if (height + h > availHeight + FIT_EPSILON)
      break;
    height += h;
    widest = std::max(widest, w);
  }
  m->outDims[0] = widest + metrics.leftBorder + metrics.rightBorder +
                  metrics.columnSpacing * float(Columns(l) - 1) + l->scrollWidth;
  m->outDims[1] = height + metrics.topBorder + metrics.bottomBorder;
}

void Create(const FrameMsgHeader* hdr, CList* l, const CtlListCreate* create) {
  const u32 frameId = hdr->frameId;
  l->frameId = frameId;
  l->ownerDraw = (hdr->styles & CTL_LIST_STYLE_OWNER_DRAW) != 0;
  FrameSetMouseFlags(frameId, MOUSE_FLAGS, 0);
  FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
  FrameCreate(frameId, 0, SCROLL_CHILD, &CtlScrollProc, nullptr, nullptr);
  FrameLayoutAdd(frameId, SCROLL_CHILD,
                 (hdr->styles & CTL_LIST_STYLE_SCROLL_LEFT) ? LAYOUT_SCROLL_LEFT
                                                             : LAYOUT_SCROLL_RIGHT,
                 -1);
  const u32 columns = create && create->columns ? create->columns : 1;
  float remaining = 1.0f;
  for (u32 c = 0; c + 1 < columns; ++c) {
    const float w = create->widths ? create->widths[c] : 0;
    ASSERTMSG(w > -FLT_EPSILON, "colWidth > -FLT_EPSILON");
    ASSERTMSG(w <= remaining + FLT_EPSILON, "colWidth <= remaining");
    const float kept = std::clamp(w, 0.0f, remaining);
    l->widths.push_back(kept);
    remaining -= kept;
  }
  l->widths.push_back(std::max(remaining, 0.0f));
  if (hdr->styles & CTL_LIST_STYLE_HEADER) {
    ASSERTMSG(!(hdr->styles & CTL_LIST_STYLE_ORIGIN_BOTTOM),
              "!FrameTestStyles(m_frame, CTL_LIST_STYLE_ORIGIN_BOTTOM)");
    ASSERTMSG(create && create->headerItems, "headerItems");
    if (create && create->headerItems) {
      std::vector<CtlListItem> header(create->headerItems, create->headerItems + columns);
      for (CtlListItem& item : header) {
        item.fieldMask |= FIELD_INDEX | FIELD_FLAGS;
        item.flags |= CTL_LIST_ITEM_UNSELECTABLE;
        item.index = 0;
      }
      Insert(l, header.data());
    }
  }
  ComputePageRows(l);
}

void Handle(const FrameMsgHeader* hdr, CList* l, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATED: {
      const CtlListMetrics m = Metrics(l);
      if (m.scrollClass && Bar(l))
        FrameAddClass(Bar(l), m.scrollClass, 0);
      break;
    }
    case FRAME_MSG_PAINT_DONE:
      PlaceRows(l, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_KEY_DOWN:
      Key(l, static_cast<const FrameKeyMsg*>(msg));
      break;
    case FRAME_MSG_MOUSE_DOWN:
      MouseDown(l, static_cast<const FrameMouseMsg*>(msg));
      break;
    case FRAME_MSG_MOUSE_OVER: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m->over)
        SetHover(l, -1, -1, m->x, m->y);
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m->buttonState) {
        s32 row, column;
        HitTest(l, m->x, m->y, &row, &column);
        SetHover(l, column, row, m->x, m->y);
      }
      break;
    }
    case FRAME_MSG_DRAG_SOURCE:
    case FRAME_MSG_DRAG_SOURCE_MOVE:
    case FRAME_MSG_DRAG_TARGET:
    case FRAME_MSG_DRAG_TARGET_OVER:
      Drag(l, hdr->msgId, static_cast<const FrameDragMsg*>(msg));
      break;
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (l->selection != -1 && (m->button == 0 || m->button == 2)) {
        CtlListPoint p = {l->selection, 0, m->x, m->y};
        FrameSendMessage(frameId, m->button == 0 ? CTL_LIST_MSG_ACTIVATE : CTL_LIST_MSG_CONTEXT,
                         &p, nullptr);
      }
      break;
    }
    case FRAME_MSG_WHEEL: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      s32 step = s32(m->button) > 0 ? -1 : 1;
      if (Styled(l, CTL_LIST_STYLE_ORIGIN_BOTTOM))
        step = -step;
      ScrollTo(l, s32(l->top) + step);
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->frameId == Bar(l))
        BarNotify(l, n);
      break;
    }
    case FRAME_MSG_LAYOUT:
      Layout(l, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE:
      Measure(l, static_cast<const FrameMeasureMsg*>(msg));
      break;
    case FRAME_MSG_TEXT_STYLE:
      ForgetAll(l);
      FrameUpdateLayout(frameId);
      Redraw(l);
      break;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      for (Row& row : l->rows)
        for (auto& item : row)
          if (item->hasText && item->textId == ready->requestId && item->offsetResolved == -1) {
            item->offsetResolved = s32(item->chars.size() + 1);
            item->chars.push_back(0);
            item->chars += ready->text ? ready->text : u"";
            item->measured = false;
            FrameUpdateLayout(frameId);
            Redraw(l);
            return;
          }
      break;
    }
    case FRAME_MSG_LANGUAGE:
      for (Row& row : l->rows)
        for (auto& item : row)
          if (item->hasText)
            Decode(l, item.get());
      break;
    // Control messages.
    case CTL_LIST_MSG_INSERT:
      if (msg)
        Insert(l, static_cast<const CtlListItem*>(msg));
      break;
    case CTL_LIST_MSG_CLEAR:
      Clear(l);
      break;
    case CTL_LIST_MSG_DELETE:
      Delete(l, s32(FrameMsgValueOf(msg)));
      break;
    case CTL_LIST_MSG_REMEASURE: {
      const s32* rc = static_cast<const s32*>(msg);
      for (u32 r = 0; r < l->rows.size(); ++r)
        for (u32 c = 0; c < l->rows[r].size(); ++c)
          if ((rc[0] == -1 || rc[0] == s32(r)) && (rc[1] == -1 || rc[1] == s32(c)))
            l->rows[r][c]->measured = false;
      FrameUpdateLayout(frameId);
      Redraw(l);
      break;
    }
    case CTL_LIST_MSG_FIND:
      Find(l, static_cast<CtlListItem*>(msg));
      break;
    case CTL_LIST_MSG_HIT_TEST: {
      auto* hit = static_cast<CtlListHit*>(msg);
      HitTest(l, hit->x, hit->y, &hit->row, &hit->column);
      break;
    }
    case CTL_LIST_MSG_GET_ITEM:
      Read(l, static_cast<CtlListItem*>(msg));
      break;
    case CTL_LIST_MSG_GET_COUNT:
      if (param)
        *static_cast<u32*>(param) = u32(l->rows.size());
      break;
    case CTL_LIST_MSG_GET_TOP:
      if (param)
        *static_cast<u32*>(param) = l->top;
      break;
    case CTL_LIST_MSG_GET_SELECTION:
      if (param)
        *static_cast<u32*>(param) = u32(l->selection);
      break;
    case CTL_LIST_MSG_ACTIVATE:
      NotifyRowPoint(l, CTL_LIST_NOTIFY_ACTIVATE, static_cast<const CtlListPoint*>(msg));
      break;
    case CTL_LIST_MSG_CONTEXT:
      NotifyRowPoint(l, CTL_LIST_NOTIFY_CONTEXT, static_cast<const CtlListPoint*>(msg));
      break;
    case CTL_LIST_MSG_MOVE:
      Move(l, static_cast<const u32*>(msg));
      break;
    case CTL_LIST_MSG_SET_IMAGES:
      if (l->imageList)
        HandleClose(l->imageList);
      l->imageList = msg ? HandleDuplicate(static_cast<HFrameImageList>(msg)) : nullptr;
      Redraw(l);
      break;
    case CTL_LIST_MSG_SET_ITEM:
      Write(l, *static_cast<const CtlListItem*>(msg));
      break;
    case CTL_LIST_MSG_SET_TOP:
      ScrollTo(l, s32(FrameMsgValueOf(msg)) - s32(FirstRow(l)));
      break;
    case CTL_LIST_MSG_SCROLL_CLASS:
      if (msg && Bar(l))
        FrameAddClass(Bar(l), reinterpret_cast<FrameProc>(msg), 0);
      break;
    case CTL_LIST_MSG_SELECT: {
      const s32 row = s32(FrameMsgValueOf(msg));
      if (row != l->selection)
        Select(l, row, false);
      break;
    }
    case CTL_LIST_MSG_TEXT:
    case CTL_LIST_MSG_TEXT_UNSELECTABLE:
    case CTL_LIST_MSG_TEXT_SELECTED: {
      const auto* rec = static_cast<const FrameTextLayoutRecord*>(msg);
      FrameTextContent content = {rec->text, u32(-1), {rec->rect[0], rec->rect[1], rec->rect[2],
                                  rec->rect[3]}, rec->word1, 0, 0, nullptr, nullptr};
      FrameAddTextContentEx(frameId, content);
      break;
    }
  }
}

void Destroy(CList* l) {
  for (s32 r = s32(l->rows.size()) - 1; r >= 0; --r)
    FreeRow(l, u32(r));
  if (l->imageList)
    HandleClose(l->imageList);
  delete l;
}

}  // namespace ctllist_impl

u32 CtlListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctllist_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* l = new CList();
      *hdr->param = reinterpret_cast<unsigned_ptr>(l);
      Create(hdr, l, *static_cast<const CtlListCreate* const*>(msg));
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (CList* l = Of(hdr)) {
        *hdr->param = 0;
        Destroy(l);
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (CList* l = Of(hdr))
    Handle(hdr, l, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}
