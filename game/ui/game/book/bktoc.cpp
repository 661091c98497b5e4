// The table of contents: its two halves on page 0 of the page-turning book,
// the entry rows (also the cipher scroll's), and the cipher scroll's
// contents page that lists the pages an item in its slot matches.
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/book/bkpriv.h"

namespace bktoc_impl {

using namespace bkpriv;

constexpr u32 TEXT_CONTENTS = 71972;
constexpr u32 TEXT_PAGE_NUMBER = 4;
constexpr u32 TEXT_LEADER = 8;
constexpr u32 TEXT_NO_ITEM = 72194;
constexpr u32 TEXT_CLUE_HEADING = 77603;
const char16_t* const LEADER =
    u" . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .";
constexpr u32 LINK_COLOUR = 0xFF054B50;
constexpr u32 LINK_HOVER = 0xFF09828B;

// Contents half children.
enum HalfChild : u32 { H_DIVIDER = 0, H_PICTURE = 1, H_VIEW = 2, H_TITLE = 3, H_HEADING = 4 };
// Entry children.
enum EntryChild : u32 { E_BUTTON = 0, E_LINK = 1, E_LEADER = 2, E_NUMBER = 3 };
// Cipher contents children.
enum CipherChild : u32 {
  C_CLUE = 0, C_DIVIDER = 1, C_SLOT = 2, C_VIEW = 3, C_CAPTION = 4, C_CLUE_HEADING = 5
};

struct Half {
  u32 single = 0;
  u32 second = 0;
};
struct Entry {
  u32 page = BOOK_NO_PAGE;
};
struct Cipher {
  u32 second = 2;
};

u32 ListView(u32 parent, u32 child) {
  CtlViewChild page = {0x300, &CtlFrameListProc, nullptr};
  const u32 view = FrameCreate(parent, VIEW_STYLES, child, &BookScrollViewProc, &page, nullptr);
  if (view) {
    FrameSetMouseFlags(view, 0, u32(-1));
    if (const u32 list = CtlViewGetPage(view))
      FrameSetMouseFlags(list, 0, u32(-1));
  }
  return view;
}

u32 List(u32 view) {
  return view ? CtlViewGetPage(view) : 0;
}

void SetTitle(u32 frame) {
  if (!frame)
    return;
  if (const char16_t* title = BookGetTitle())
    CtlTextSetCodedText(frame, title);
}

// An entry row's notification carried up by the frame list: {code, id}.
bool FromList(const FrameNotifyRecord* n, u32* code, u32* id) {
  if (n->notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n->param)
    return false;
  const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
  *code = item->childId;
  *id = item->notifyId;
  return true;
}

// Where a view's notification comes from: the view forwards its list's.
bool FromView(const FrameNotifyRecord* n, u32 parent, u32 child, u32* code, u32* id) {
  return FrameGetParent(n->frameId) == parent && n->childId == child && FromList(n, code, id);
}

void FillList(u32 view, u32 min, u32 max, bool (*listed)(u32 page, void* ctx), void* ctx,
              u32* lastListed) {
  const u32 list = List(view);
  if (!list)
    return;
  FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
  for (u32 p = min; p < max; ++p) {
    if (listed && !listed(p, ctx))
      continue;
    if (const u32 entry = CtlFrameListAddItem(list, 0, p, &BookTocEntryProc, nullptr))
      FrameSendMessage(entry, 70, FrameMsgValue(p), nullptr);
    if (lastListed)
      *lastListed = p;
  }
  FrameInvalidateLayout(view);
}

}  // namespace bktoc_impl

u32 BookTocPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bktoc_impl;
  Half* self = UiCtlObjectOf<Half>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return DeriveFrom(msg, &BookPageBackProc);
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Half>(hdr, msg, param, [&](Half&) {
        Text(f, H_HEADING, &BookCaptionProc, TEXT_CONTENTS);
        Divider(f, H_DIVIDER);
        ListView(f, H_VIEW);
        FrameCreate(f, 256, H_PICTURE, &BookPagePictureProc, nullptr, nullptr);
        FrameCreate(f, 0x24000, H_TITLE, &BookHeadingProc, nullptr, nullptr);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
    case 72: {
      const u32* range = static_cast<const u32*>(msg);
      if (!self || !range)
        return 0;
      const u32 min = range[0], max = range[1];
      self->single = min == max;
      self->second = range[2];
      FrameSendMessage(f, 71, FrameMsgValue(self->second), nullptr);
      const BookContext* c = BookContextGet();
      const u32 picture = FrameGetChild(f, H_PICTURE);
      const bool showPicture = self->single && c && c->bookDef.illustration;
      if (showPicture) {
        const BookPictureRecord r = {1, c->bookDef.illustration, 1, 0};
        FrameSendMessage(picture, 70, const_cast<BookPictureRecord*>(&r), nullptr);
      }
      ShowChild(f, H_PICTURE, showPicture);
      if (min > max) {
        LogPrintfAnsi(2, "Book: contents range %u..%u dropped", min, max);
        return 0;
      }
      const u32 view = FrameGetChild(f, H_VIEW);
      FillList(view, min, max, nullptr, nullptr, nullptr);
      ShowChild(f, H_VIEW, min != max);
      const bool showTitle = self->single && c && c->bookDef.title != NO_TEXT;
      if (showTitle)
        CtlTextSetCodedText(FrameGetChild(f, H_TITLE), TextEncode(c->bookDef.title));
      ShowChild(f, H_TITLE, showTitle);
      SetTitle(FrameGetChild(f, H_HEADING));
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      u32 code = 0, id = 0;
      if (n && FromView(n, f, H_VIEW, &code, &id)) {
        if (id == 6 || id == 7)
          FrameNotify(f, id, code, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Cursor c = {0, 0, width, height};
        const u32 heading = FrameGetChild(f, H_HEADING);
        c.Top(heading);
        c.Top(FrameGetChild(f, H_DIVIDER));
        c.y1 -= Line(heading) / 2;
        const u32 view = FrameGetChild(f, H_VIEW);
        if (Shown(view)) {
          c.y0 += 32;
          c.Rest(view);
          return;
        }
        const u32 picture = FrameGetChild(f, H_PICTURE);
        if (Shown(picture)) {
          c.TopCentred(picture);
          c.y1 -= Line(heading) / 2;
        }
        c.Top(FrameGetChild(f, H_TITLE));
      });
    case FRAME_MSG_PAINT:
      return PaintWithCorner(hdr, msg, param, false, self && self->second == 1);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookTocEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bktoc_impl;
  Entry* self = UiCtlObjectOf<Entry>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Entry>(hdr, msg, param, [&](Entry&) {
        FrameCreate(f, 0x20300, E_BUTTON, &BookSmallButtonProc, nullptr, nullptr);
        if (const u32 link = FrameCreate(f, 768, E_LINK, &CtlTextBtnProc, nullptr, nullptr)) {
          FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_COLOR, const_cast<u32*>(&LINK_COLOUR),
                           nullptr);
          FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, const_cast<u32*>(&LINK_HOVER),
                           nullptr);
        }
        if (const u32 leader =
                FrameCreate(f, 0x80000, E_LEADER, &BookSmallTextProc, nullptr, nullptr))
          CtlTextSetCodedText(leader, TextEncodeParams(TEXT_LEADER, 7, LEADER));
        FrameCreate(f, 768, E_NUMBER, &BookSmallTextProc, nullptr, nullptr);
        FrameSetMouseFlags(f, 0, u32(-1));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 0;
        b[1] = 4;
        b[2] = 0;
        b[3] = 4;
      }
      return 0;
    case 70: {
      if (!self)
        return 0;
      const u32 p = FrameMsgValueOf(msg);
      self->page = p;
      BookPageInfo info;
      BookGetPageInfo(p, &info);
      const BookContext* c = BookContextGet();
      const bool cipher = c && c->bookDef.bookType == 1;
      const u32 button = FrameGetChild(f, E_BUTTON);
      if (button) {
        if (info.present) {
          FrameSendMessage(button, BOOK_SMALL_MSG_ROW, FrameMsgValue(3), nullptr);
          FrameSendMessage(button, BOOK_SMALL_MSG_STATE, FrameMsgValue(0), nullptr);
          FrameEnable(button, false);
        } else {
          FrameSendMessage(button, BOOK_SMALL_MSG_STATE, FrameMsgValue(3), nullptr);
          FrameSendMessage(button, BOOK_SMALL_MSG_ROW,
                           FrameMsgValue(info.held ? (cipher ? 2 : 4) : 5), nullptr);
          FrameEnable(button, info.held != 0);
        }
        if (FrameIsEnabled(button))
          FrameSetMouseFlags(button, 17, 0);
        else
          FrameSetMouseFlags(button, 0, u32(-1));
      }
      if (const u32 number = FrameGetChild(f, E_NUMBER)) {
        if (!cipher)
          CtlTextSetCodedText(number, TextEncodeParams(TEXT_PAGE_NUMBER, 1, p));
        FrameShow(number, !cipher);
      }
      FrameShow(FrameGetChild(f, E_LEADER), !cipher);
      const char16_t* caption = BookPageGetCaption(info);
      if (const u32 link = FrameGetChild(f, E_LINK)) {
        if (caption)
          CtlTextBtnSetCodedText(link, caption);
        FrameShow(link, caption != nullptr);
      }
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f || n->notifyId != 6)
        break;
      if (n->childId == E_BUTTON)
        FrameNotify(f, 6, 0, 0);
      else if (n->childId == E_LINK)
        FrameNotify(f, 7, 0, 0);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE: {
      const bool measure = hdr->msgId == FRAME_MSG_MEASURE;
      u32 result = 0;
      float width = 0, height = 0;
      if (measure) {
        const auto* m = static_cast<FrameMeasureMsg*>(msg);
        width = m ? m->availWidth : 0;
      } else {
        result = FrameCallBaseProc(hdr, msg, param);
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        if (!l)
          return result;
        width = l->width;
        height = l->height;
      }
      const u32 button = FrameGetChild(f, E_BUTTON), link = FrameGetChild(f, E_LINK);
      const u32 leader = FrameGetChild(f, E_LEADER), number = FrameGetChild(f, E_NUMBER);
      const float line = Line(number);
      float b[2], n[2] = {0, 0}, t[2] = {0, 0};
      Measure(button, width, b);
      float x0 = b[0] + 2, x1 = width;
      if (Shown(number)) {
        Measure(number, width, n);
        n[0] += 4;
        x1 -= n[0] + line / 2;
      }
      if (Shown(link)) {
        Measure(link, std::max(x1 - x0, 0.0f), t);
        t[1] = std::min(t[1], 2 * line);
      }
      const float rowHeight = std::max({b[1], n[1], t[1]});
      if (measure) {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims) {
          m->outDims[0] = width;
          m->outDims[1] = rowHeight;
        }
        return 0;
      }
      const float mid = height / 2;
      Place(button, 0, mid - b[1] / 2, b[0], b[1]);
      if (Shown(number))
        Place(number, width - n[0], mid - n[1] / 2, n[0], n[1]);
      if (Shown(link))
        Place(link, x0, mid - t[1] / 2, std::min(t[0], x1 - x0), t[1]);
      const float leaderX = x0 + t[0] + line / 2;
      const bool leaderShown = Shown(number) && 2 * line < x1 - leaderX;
      if (leader) {
        if (leaderShown) {
          float d[2];
          Measure(leader, x1 - leaderX, d);
          Place(leader, leaderX, mid - d[1] / 2, x1 - leaderX, d[1]);
        } else {
          Place(leader, 0, 0, 0, 0);
        }
      }
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the cipher scroll's contents ----

namespace bktoc_impl {

struct ListedCtx {
  u32 placed;  // the item in the slot, u32(-1) none, 0 nobody answered
};

bool Listed(u32 page, void* ctx) {
  const auto* c = static_cast<const ListedCtx*>(ctx);
  if (c->placed == 0)
    return true;
  if (c->placed == u32(-1))
    return false;
  BookPageInfo info;
  BookGetPageInfo(page, &info);
  if (!info.def)
    return false;
  // One of the player's items with the page's key is the placed item.
  for (u32 item = ItemCliFindNextItem(info.def->itemKey, 0); item;
       item = ItemCliFindNextItem(info.def->itemKey, item))
    if (item == c->placed)
      return true;
  return false;
}

u32 AskPlaced(u32 frame) {
  u32 placed = 0;
  FrameNotify(frame, 9, 0, reinterpret_cast<unsigned_ptr>(&placed));
  return placed;
}

}  // namespace bktoc_impl

u32 BookCipherContentsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bktoc_impl;
  Cipher* self = UiCtlObjectOf<Cipher>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return DeriveFrom(msg, &BookPageBackProc);
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Cipher>(hdr, msg, param, [&](Cipher&) {
        FrameSendMessage(f, 0x7FFFFF01, FrameMsgValue(1), nullptr);
        Text(f, C_CAPTION, &BookCaptionProc, TEXT_CONTENTS);
        Divider(f, C_DIVIDER);
        if (const u32 m = FrameCreate(f, STYLES_RELAYOUT, C_CLUE_HEADING, &BookBodyProc, nullptr,
                                      nullptr))
          CtlTextMlSetCodedText(m, TextEncode(TEXT_CLUE_HEADING));
        if (const u32 m =
                FrameCreate(f, STYLES_RELAYOUT, C_CLUE, &BookBodyProc, nullptr, nullptr))
          CtlTextMlSetCodedText(m, TextEncode(TEXT_NO_ITEM));
        FrameCreate(f, 256, C_SLOT, &BookCipherSlotProc, nullptr, nullptr);
        ListView(f, C_VIEW);
        FrameSetMouseFlags(f, 0, u32(-1));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
    case 72: {
      const u32* range = static_cast<const u32*>(msg);
      if (!self || !range)
        return 0;
      self->second = range[2];
      const BookContext* c = BookContextGet();
      const u32 count = c ? c->bookDef.pageCount : 0;
      if (range[0] >= range[1]) {
        LogPrintfAnsi(2, "Book: cipher contents range %u..%u dropped", range[0], range[1]);
        return 0;
      }
      const u32 first = std::min(range[0], count), term = std::min(range[1] + 1, count);
      ListedCtx ctx = {AskPlaced(f)};
      u32 last = first;
      FillList(FrameGetChild(f, C_VIEW), first, term, &Listed, &ctx, &last);
      if (const u32 slot = FrameGetChild(f, C_SLOT))
        if (count > 1)
          FrameSendMessage(slot, 70, FrameMsgValue(std::max(last, 1u)), nullptr);
      const u32 clue = FrameGetChild(f, C_CLUE);
      if (ctx.placed == u32(-1)) {
        CtlTextMlSetCodedText(clue, TextEncode(TEXT_NO_ITEM));
        ShowChild(f, C_CLUE_HEADING, false);
      } else {
        BookPageInfo info;
        BookGetPageInfo(std::max(last, 1u), &info);
        if (info.texts[BOOK_TEXT_CLUE])
          CtlTextMlSetCodedText(clue, info.texts[BOOK_TEXT_CLUE]);
        ShowChild(f, C_CLUE_HEADING, true);
      }
      SetTitle(FrameGetChild(f, C_CAPTION));
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f)
        break;
      u32 code = 0, id = 0;
      if (FromView(n, f, C_VIEW, &code, &id)) {
        if (id == 6 || id == 7)
          FrameNotify(f, id, code, 0);
        return 0;
      }
      if (n->childId == C_SLOT) {
        if (n->notifyId == 7 && n->param)
          *reinterpret_cast<u32*>(n->param) = AskPlaced(f);
        else if (n->notifyId == 6)
          FrameNotify(f, 10, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Cursor c = {0, 0, width, height};
        const u32 caption = FrameGetChild(f, C_CAPTION);
        const float half = Line(caption) / 2;
        c.Top(caption);
        c.Top(FrameGetChild(f, C_DIVIDER));
        c.y1 -= half;
        c.TopCentred(FrameGetChild(f, C_SLOT));
        c.y1 -= half;
        c.y0 += 32;
        c.x0 += 20;
        c.x1 -= 10;
        c.Top(FrameGetChild(f, C_CLUE));
        c.y1 -= half;
        if (const u32 heading = FrameGetChild(f, C_CLUE_HEADING); Shown(heading)) {
          float d[2];
          Measure(heading, c.Width(), d);
          Place(heading, c.x0, c.y1 - d[1], d[0], d[1]);
          c.y1 -= d[1] + half;
        }
        c.Rest(FrameGetChild(f, C_VIEW));
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}
