// The input-method candidate and reading windows.
#include "engine/controls/ctlime.h"

#include <algorithm>
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/os/input/osinput.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"

// Named after the file: the library's files compile in batches.
namespace ctlime_impl {

constexpr u32 WINDOW_OP_CANDIDATES_CLOSED = 2;
constexpr u32 WINDOW_OP_PICK_CANDIDATE = 3;
constexpr u32 WINDOW_OP_CANDIDATE_PAGE = 4;
constexpr u32 LAYER_TEXT_MASK = 0x40;
constexpr float READING_ROW_GAP = 3;
constexpr float READING_COLUMN_GAP = 2;

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Candidate window

struct CCand {
  u32 frameId = 0;
  u32 pageStart = 0;
  s32 selectedEntry = -1;
  bool vertical = false;
};

CCand* CandOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CCand*>(*hdr->param) : nullptr;
}

CtlImeCandParams Params(u32 frameId) {
  CtlImeCandParams p = {&CtlImeCandNextProc, &CtlImeCandPrevProc, &CtlImeCandEntryProc,
                        &CtlScrollProc,      &CtlTextProc,        2,
                        0,                   6,                   16,
                        60,                  24};
  FrameSendMessage(frameId, CTL_IME_MSG_PARAMS, nullptr, &p);
  return p;
}

void CreateChildren(CCand* c) {
  const u32 frameId = c->frameId;
  const CtlImeCandParams p = Params(frameId);
  FrameCreate(frameId, CTLBTN_STYLE_NO_BOX, CTL_IME_CHILD_NEXT, p.nextProc, nullptr, nullptr);
  FrameCreate(frameId, CTLBTN_STYLE_NO_BOX, CTL_IME_CHILD_PREV, p.prevProc, nullptr, nullptr);
  for (u32 id = CHILD_CANDIDATE_FIRST; id < CHILD_CANDIDATE_TERM; ++id)
    FrameCreate(frameId, 0x4300, id, p.entryProc, nullptr, nullptr);
  FrameCreate(frameId, 0, CTL_IME_CHILD_SCROLL, p.scrollProc, nullptr, nullptr);
  FrameCreate(frameId, 0x90000, CTL_IME_CHILD_PAGE_TEXT, p.pageTextProc, nullptr, nullptr);
}

u32 Child(const CCand* c, u32 childId) {
  return FrameGetChild(c->frameId, childId);
}

void Show(CCand* c, CtlImeCandidates r) {
  const u32 frameId = c->frameId;
  if (r.pageSize > CTL_IME_CANDIDATES_MAX || r.curPageSize > CTL_IME_CANDIDATES_MAX) {
    LogPrintfAnsi(1, "Ime: candidate page of %u (%u shown) cut to %u", r.pageSize, r.curPageSize,
                  CTL_IME_CANDIDATES_MAX);
    r.pageSize = std::min(r.pageSize, CTL_IME_CANDIDATES_MAX);
    r.curPageSize = std::min(r.curPageSize, CTL_IME_CANDIDATES_MAX);
  }
  const CtlImeCandParams p = Params(frameId);
  const bool vertical = r.vertical != 0;
  const bool hasSelection = r.selected >= 0;
  const float width = vertical ? p.verticalPrefixWidth : p.prefixWidth;
  const char16_t* text = r.candidates;
  u32 number = r.firstNumber;
  for (u32 i = CHILD_CANDIDATE_FIRST; i < CHILD_CANDIDATE_TERM; ++i) {
    const u32 entry = Child(c, i);
    if (!entry)
      continue;
    const bool shown = i < r.pageSize + CHILD_CANDIDATE_FIRST;
    FrameShow(entry, shown);
    if (!shown)
      continue;
    const bool filled = i < r.curPageSize + CHILD_CANDIDATE_FIRST;
    FrameEnable(entry, filled);
    FrameSendMessage(entry, CTL_TEXTSEL_MSG_SET_SELECTABLE, FrameMsgValue(hasSelection), nullptr);
    CtlTextSelectableSetPrefix(entry, s32(number % 10), width);
    ++number;
    if (filled && text) {
      FrameSendMessage(entry, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<char16_t*>(text), nullptr);
      text += Length(text) + 1;
    } else {
      FrameSendMessage(entry, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<char16_t*>(u""), nullptr);
    }
  }
  const u32 next = Child(c, CTL_IME_CHILD_NEXT), prev = Child(c, CTL_IME_CHILD_PREV);
  const u32 scroll = Child(c, CTL_IME_CHILD_SCROLL), pageText = Child(c, CTL_IME_CHILD_PAGE_TEXT);
  const bool buttons = hasSelection && !vertical;
  FrameShow(next, buttons);
  FrameShow(prev, buttons);
  if (buttons) {
    FrameEnable(next, r.pageStart + r.curPageSize < r.total);
    FrameEnable(prev, r.pageStart != 0);
  }
  FrameShow(scroll, hasSelection && vertical);
  if (hasSelection && vertical) {
    const s32 range[2] = {0, s32(std::max<u32>(r.total, 1) - 1)};
    FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(r.pageSize), nullptr);
    FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(r.pageStart), nullptr);
  }
  FrameShow(pageText, !vertical);
  if (!vertical) {
    u32 page = 1, pages = 1;
    if (hasSelection) {
      page = u32(r.selected) + 1;
      pages = r.total;
    } else if (r.pageSize) {
      page = r.pageStart / r.pageSize + 1;
      pages = (r.total + r.pageSize - 1) / r.pageSize;
    }
    char narrow[32];
    std::snprintf(narrow, sizeof(narrow), "%u/%u", page, pages);
    char16_t wide[32];
    u32 n = 0;
    for (; narrow[n]; ++n)
      wide[n] = char16_t(narrow[n]);
    wide[n] = 0;
    CtlTextSetText(pageText, wide);
  }
  s32 selectedEntry = -1;
  if (hasSelection && u32(r.selected) >= r.pageStart &&
      u32(r.selected) < r.pageStart + r.curPageSize)
    selectedEntry = r.selected - s32(r.pageStart);
  if (selectedEntry != c->selectedEntry) {
    if (c->selectedEntry >= 0) {
      if (u32 old = Child(c, CHILD_CANDIDATE_FIRST + u32(c->selectedEntry)))
        FrameSendMessage(old, CTL_TEXTSEL_MSG_DESELECT, nullptr, nullptr);
    }
    if (selectedEntry >= 0) {
      if (u32 now = Child(c, CHILD_CANDIDATE_FIRST + u32(selectedEntry)))
        FrameSendMessage(now, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
    }
    c->selectedEntry = selectedEntry;
  }
  if (vertical != c->vertical)
    FrameInvalidateLayout(frameId);
  c->pageStart = r.pageStart;
  c->vertical = vertical;
}

void OnNotify(CCand* c, const FrameNotifyRecord* n) {
  if (FrameGetParent(n->frameId) != c->frameId)
    return;
  const u32 childId = n->childId;
  if (childId == CTL_IME_CHILD_NEXT && n->notifyId == CTLBTN_NOTIFY_CLICK) {
    OsInputSendPageDown();
  } else if (childId == CTL_IME_CHILD_PREV && n->notifyId == CTLBTN_NOTIFY_CLICK) {
    OsInputSendPageUp();
  } else if (childId >= CHILD_CANDIDATE_FIRST && childId < CHILD_CANDIDATE_TERM &&
             n->notifyId == CTL_TEXTSEL_NOTIFY_ACTIVATED) {
    GrDeviceWindowCommand(nullptr, WINDOW_OP_PICK_CANDIDATE,
                          c->pageStart + childId - CHILD_CANDIDATE_FIRST, 0);
    GrDeviceWindowCommand(nullptr, WINDOW_OP_CANDIDATES_CLOSED, 0, 0);
  } else if (childId == CTL_IME_CHILD_SCROLL && n->notifyId >= CTL_SCROLL_NOTIFY_STEP_INC &&
             n->notifyId <= CTL_SCROLL_NOTIFY_POS) {
    const u32 bar = n->frameId;
    const s32 pos = s32(CtlGetMsg73(bar)), page = s32(CtlGetMsg72(bar));
    s32 target = pos;
    switch (n->notifyId) {
      case CTL_SCROLL_NOTIFY_STEP_INC: target = pos + 1; break;
      case CTL_SCROLL_NOTIFY_STEP_DEC: target = pos - 1; break;
      case CTL_SCROLL_NOTIFY_PAGE_INC: target = pos + page - 1; break;
      case CTL_SCROLL_NOTIFY_PAGE_DEC: target = pos - page + 1; break;
      case CTL_SCROLL_NOTIFY_POS: target = s32(n->value); break;
    }
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(u32(target)), nullptr);
    GrDeviceWindowCommand(nullptr, WINDOW_OP_CANDIDATE_PAGE, CtlGetMsg73(bar), 0);
  }
}

// The side elements, right to left, with the gap each keeps on its left.
struct Side {
  u32 childId;
  float gap;
};

void SideElements(const CtlImeCandParams& p, Side out[4]) {
  out[0] = {CTL_IME_CHILD_PAGE_TEXT, p.pageTextGap};
  out[1] = {CTL_IME_CHILD_NEXT, 0};
  out[2] = {CTL_IME_CHILD_PREV, p.prevGap};
  out[3] = {CTL_IME_CHILD_SCROLL, p.scrollGap};
}

void Place(u32 frameId, float x, float y, float w, float h) {
  const float pos[2] = {x, y};
  const float size[2] = {w, h};
  FrameSetRect(frameId, pos, size);
}

void Layout(CCand* c, const FrameLayoutMsg* m) {
  const CtlImeCandParams p = Params(c->frameId);
  Side sides[4];
  SideElements(p, sides);
  const float avail[2] = {m->width, m->height};
  float right = m->width;
  for (const Side& side : sides) {
    const u32 child = Child(c, side.childId);
    if (!child || !FrameIsShown(child))
      continue;
    float size[2];
    FrameMeasure(size, child, avail);
    Place(child, right - size[0], 0, size[0], m->height);
    right -= size[0] + side.gap;
  }
  float x = 0, top = m->height;
  for (u32 id = CHILD_CANDIDATE_FIRST; id < CHILD_CANDIDATE_TERM; ++id) {
    const u32 entry = Child(c, id);
    if (!entry || !FrameIsShown(entry))
      continue;
    const float room[2] = {std::max(right, 0.0f), m->height};
    float size[2];
    FrameMeasure(size, entry, room);
    if (c->vertical) {
      Place(entry, 0, top - size[1], std::max(right, 0.0f), size[1]);
      top -= size[1];
    } else {
      Place(entry, x, 0, size[0], m->height);
      x += size[0];
    }
  }
}

void Measure(CCand* c, const FrameMeasureMsg* m) {
  const CtlImeCandParams p = Params(c->frameId);
  const float avail[2] = {m->availWidth, m->availHeight};
  float along = 0, across = 0;
  for (u32 id = CHILD_CANDIDATE_FIRST; id < CHILD_CANDIDATE_TERM; ++id) {
    const u32 entry = Child(c, id);
    if (!entry || !FrameIsShown(entry))
      continue;
    float size[2];
    FrameMeasure(size, entry, avail);
    along += c->vertical ? size[1] : size[0];
    across = std::max(across, c->vertical ? size[0] : size[1]);
  }
  float width = c->vertical ? std::max(across, p.verticalMinWidth) : along;
  float height = c->vertical ? along : across;
  Side sides[4];
  SideElements(p, sides);
  for (const Side& side : sides) {
    const u32 child = Child(c, side.childId);
    if (!child || !FrameIsShown(child))
      continue;
    float size[2];
    FrameMeasure(size, child, avail);
    width += side.gap + size[0];
  }
  m->outDims[0] = width;
  m->outDims[1] = height;
}

// ---------------------------------------------------------------------------
// Reading window

struct CReading {
  CReading() {
    for (TArray<char16_t>& s : strings) {
      s = TArray<char16_t>(128);
      s.Push(u'\0');
    }
  }
  bool row = false;
  u32 count = 0;
  s32 selected = -1;
  TArray<char16_t> strings[CTL_IME_READING_MAX];
};

CReading* ReadingOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CReading*>(*hdr->param) : nullptr;
}

float* MeasureString(float out[2], u32 frameId, const TArray<char16_t>& s, u32 flags) {
  const float rect[4] = {0, 0, 100000, 100000};
  return FrameMeasureText(out, frameId, s.Ptr(), s.Count() - 1, rect, flags,
                          FrameGetTextStyle(frameId), 0, nullptr);
}

void DrawReading(u32 frameId, CReading* r, const FramePaintDoneMsg* done) {
  if (!(done->invalidLayers & LAYER_TEXT_MASK))
    return;
  const u32 flags = r->row ? 20 : 16;
  float x = 0, top = done->height;
  for (u32 i = 0; i < r->count && FrameIsValid(frameId); ++i) {
    const TArray<char16_t>& s = r->strings[i];
    float size[2];
    MeasureString(size, frameId, s, flags);
    if (r->row) {
      const float rect[4] = {x, 0, x + size[0], done->height};
      FrameSendTextMessage(frameId, CTL_IME_MSG_DRAW_READING, s.Ptr(), s.Count() - 1, rect, flags,
                           0, 0, 0, nullptr);
      x += size[0] + READING_ROW_GAP;
    } else {
      const float rect[4] = {0, top - size[1], done->width, top};
      if (s32(i) == r->selected)
        FrameSendContentMessage(frameId, 1, 0, rect, 4, nullptr);
      FrameSendTextMessage(frameId, CTL_IME_MSG_DRAW_READING, s.Ptr(), s.Count() - 1, rect, flags,
                           0, 0, 0, nullptr);
      top -= size[1] + READING_COLUMN_GAP;
    }
  }
}

void MeasureReading(u32 frameId, const CReading* r, const FrameMeasureMsg* m) {
  const float line = FrameGetLineHeight(frameId);
  const u32 flags = r->row ? 20 : 16;
  float sum = 0, most = 0;
  for (u32 i = 0; i < r->count; ++i) {
    float size[2];
    MeasureString(size, frameId, r->strings[i], flags);
    sum += r->row ? size[0] : size[1];
    most = std::max(most, r->row ? size[1] : size[0]);
  }
  const float gaps = r->count ? float(r->count - 1) : 0;
  if (r->row) {
    m->outDims[0] = sum + READING_ROW_GAP * gaps;
    m->outDims[1] = std::max(line, most);
  } else {
    m->outDims[0] = std::max(line, most);
    m->outDims[1] = r->count < 4 ? sum + float(4 - r->count) * line + 6
                                 : sum + READING_COLUMN_GAP * gaps;
  }
}

void ShowReading(u32 frameId, CReading* r, const CtlImeReading* rec) {
  u32 count = rec->count;
  if (count > CTL_IME_READING_MAX) {
    LogPrintfAnsi(1, "Ime: %u reading strings cut to %u", count, CTL_IME_READING_MAX);
    count = CTL_IME_READING_MAX;
  }
  r->row = rec->row != 0;
  r->selected = rec->selected;
  r->count = rec->strings ? count : 0;
  const char16_t* s = rec->strings;
  for (u32 i = 0; i < r->count; ++i) {
    const u32 n = Length(s);
    r->strings[i].Assign(s, n + 1);
    s += n + 1;
  }
  FrameClearContent(frameId);
  FrameUpdateLayout(frameId);
}

}  // namespace ctlime_impl

u32 CtlImeCandProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlime_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      auto* c = new CCand();
      c->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(c);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete CandOf(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  CCand* c = CandOf(hdr);
  if (c) {
    switch (hdr->msgId) {
      case FRAME_MSG_CREATED:
        CreateChildren(c);
        break;
      case CTL_IME_MSG_SHOW:
        if (msg)
          Show(c, *static_cast<const CtlImeCandidates*>(msg));
        return 0;
      case FRAME_MSG_NOTIFY:
        OnNotify(c, static_cast<const FrameNotifyRecord*>(msg));
        break;
      case FRAME_MSG_LAYOUT:
        Layout(c, static_cast<const FrameLayoutMsg*>(msg));
        break;
      case FRAME_MSG_MEASURE:
        Measure(c, static_cast<const FrameMeasureMsg*>(msg));
        return 0;
      case FRAME_MSG_PAINT_DONE: {
        const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
        if (done->invalidLayers & 1)
          CtlAddFlatQuad(hdr->frameId, done->frameRect, CTL_IME_COLOR_BACKGROUND, 0, nullptr);
        break;
      }
    }
  }
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

namespace ctlime_impl {

u32 PageButtonProc(const FrameMsgHeader* hdr, void* msg, void* param, const char16_t* label) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      return 0;
    case FRAME_MSG_CREATE:
      CtlBtnSetText(hdr->frameId, label);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace ctlime_impl

u32 CtlImeCandNextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlime_impl;
  return PageButtonProc(hdr, msg, param, u">");
}

u32 CtlImeCandPrevProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlime_impl;
  return PageButtonProc(hdr, msg, param, u"<");
}

u32 CtlImeCandEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextSelectableProc;
      return 0;
    case CTL_TEXTSEL_MSG_DRAW_PREFIX: {
      FrameTextLayoutRecord record = *static_cast<const FrameTextLayoutRecord*>(msg);
      record.word1 |= 1;
      return FrameCallBaseProc(hdr, &record, param);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CtlImeReadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlime_impl;
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE:
      *hdr->param = reinterpret_cast<unsigned_ptr>(new CReading());
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete ReadingOf(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 == 0 || paint->word1 == 1) {
        CtlAddFlatQuad(frameId, paint->rect,
                       paint->word1 ? CTL_IME_COLOR_HIGHLIGHT : CTL_IME_COLOR_BACKGROUND,
                       paint->layer, paint->outModel);
        return 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_GET_BORDERS: {
      float* border = static_cast<float*>(param);
      ASSERTMSG(border, "clientBorder");
      if (border) {
        border[0] = 3;
        border[1] = 2;
        border[2] = 3;
        border[3] = 2;
      }
      return 0;
    }
  }
  if (CReading* r = ReadingOf(hdr)) {
    switch (hdr->msgId) {
      case CTL_IME_MSG_SHOW:
        if (msg)
          ShowReading(frameId, r, static_cast<const CtlImeReading*>(msg));
        return 0;
      case CTL_IME_MSG_DRAW_READING: {
        const auto* rec = static_cast<const FrameTextLayoutRecord*>(msg);
        FrameTextContent content = {rec->text, rec->textStyle, {}, rec->word1, rec->word2, 0,
                                    reinterpret_cast<FrameTextParams*>(rec->data),
                                    static_cast<TArray<HGrModel>*>(rec->outList)};
        std::copy(rec->rect, rec->rect + 4, content.rect);
        FrameAddTextContentEx(frameId, content);
        return 0;
      }
      case FRAME_MSG_PAINT_DONE:
        DrawReading(frameId, r, static_cast<const FramePaintDoneMsg*>(msg));
        break;
      case FRAME_MSG_MEASURE:
        MeasureReading(frameId, r, static_cast<const FrameMeasureMsg*>(msg));
        break;
      case FRAME_MSG_TEXT_STYLE:
        FrameClearContent(frameId);
        FrameUpdateLayout(frameId);
        break;
    }
  }
  if (!FrameIsValid(frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}
