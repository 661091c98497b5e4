// The book reader window and its context (see book.h).
#include <memory>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "engine/text/text.h"
#include "game/ui/game/book/book.h"
#include "game/uimsg/uimsg.h"

namespace bkmain_impl {

constexpr u32 PRESENTATION_STYLES = 512;
constexpr u32 CLOSE_KEY = 9;
constexpr u32 PREF_WINDOW_DISABLE_CLOSE = 69;
constexpr u32 VOICE_FLAGS = 4;
constexpr u32 NO_KEY = 0xFFFFFFFF;

std::unique_ptr<BookContext> s_context;
FrameProc s_bookProc[BOOK_TYPES] = {&BookTurningProc, &BookCipherScrollProc, &BookCollectionProc,
                                     &BookScrollProc};
constexpr u32 TEXT_CONTENTS = 71972;

void PlayVoice(u32 voice) {
  if (!voice)
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(voice, name);
  AvCharPlayVoice(CharCliAgentGetControlled(), name, VOICE_FLAGS);
}

const ConstBookPage* PageDef(u32 page) {
  if (!s_context || page == BOOK_PAGE_TOC || page >= s_context->bookDef.pageCount)
    return nullptr;
  const ConstBookData* book = ConstItemGetBook(s_context->book);
  return book ? ConstItemGetBookPage(book->pageStart + page - 1) : nullptr;
}

struct CBookWindow {
  u32 frame = 0;
};

}  // namespace bkmain_impl

BookContext* BookContextGet() {
  return bkmain_impl::s_context.get();
}

bool BookPageMaskFits(u32 pageMask, u32 pageCount) {
  if (!pageCount)
    return pageMask == 0;
  const u32 pages = pageCount - 1;
  return pages >= 32 || (pageMask >> pages) == 0;
}

bool BookPageValid(u32 page, u32 pageCount) {
  return page != BOOK_PAGE_TOC && page < pageCount;
}

u32 BookGetPageDefCount() {
  using namespace bkmain_impl;
  if (!s_context || s_context->book >= BOOK_NONE)
    return 0;
  const ConstBookData* book = ConstItemGetBook(s_context->book);
  if (!book || book->pageTerm < book->pageStart)
    return 0;
  const u32 count = book->pageTerm - book->pageStart;
  return count > BOOK_PAGES_MAX ? BOOK_PAGES_MAX : count;
}

u32 BookGetPageItem(u32 page) {
  const ConstBookPage* def = bkmain_impl::PageDef(page);
  if (!def || def->itemKey == bkmain_impl::NO_KEY)
    return 0;
  // The first item of the player's inventory with the page's key.
  for (u32 item = ItemCliFindNextItem(def->itemKey, 0); item;
       item = ItemCliFindNextItem(def->itemKey, item))
    if (ItemCliGetItemInventoryId(item) == ItemCliGetInventoryAgent())
      return item;
  return 0;
}

bool BookPagePresent(u32 page) {
  const BookContext* c = bkmain_impl::s_context.get();
  return c && page >= 1 && page <= 32 && ((c->bookDef.pageMask >> (page - 1)) & 1);
}

bool BookPageMissing(u32 page) {
  return bkmain_impl::s_context && page >= 1 && page <= 32 && !BookPagePresent(page);
}

void BookGetPageInfo(u32 page, BookPageInfo* out) {
  *out = {};
  out->page = page;
  const BookContext* c = bkmain_impl::s_context.get();
  if (!c)
    return;
  if (page == BOOK_PAGE_TOC) {
    out->present = c->bookDef.pageCount != 0;
    return;
  }
  out->present = BookPagePresent(page);
  out->held = BookGetPageItem(page);
  ItemCliGetBookPage(c->item, page - 1, out->texts);
  out->def = bkmain_impl::PageDef(page);
}

const char16_t* BookGetTitle() {
  const BookContext* c = bkmain_impl::s_context.get();
  if (!c || !c->item || !ItemCliValidate(c->item))
    return nullptr;
  const char16_t* name = nullptr;
  const char16_t* description = nullptr;
  ItemCliGetNameAndDescription(c->item, 0, 1, 0, &name, &description);
  return name;
}

const char16_t* BookPageGetCaption(const BookPageInfo& info) {
  if (info.page == BOOK_PAGE_TOC)
    return TextEncode(bkmain_impl::TEXT_CONTENTS);
  if (!info.present && info.texts[BOOK_TEXT_CAPTION_MISSING])
    return info.texts[BOOK_TEXT_CAPTION_MISSING];
  return info.texts[BOOK_TEXT_CAPTION];
}

u32 BookFindPageForItem(u32 item) {
  u32 defId = 0;
  if (!ItemCliGetDefId(item, &defId) || !defId)
    return u32(-1);
  const u32 pages = BookGetPageDefCount();
  for (u32 page = 1; page <= pages; ++page) {
    const ConstBookPage* def = bkmain_impl::PageDef(page);
    if (def && def->itemKey == defId)
      return page;
  }
  return u32(-1);
}

void BookSetPresentation(u32 bookType, FrameProc proc) {
  if (bookType < BOOK_TYPES)
    bkmain_impl::s_bookProc[bookType] = proc;
}

void BookOpen(u32 window, u32 item, bool toggle, u32 voice) {
  using namespace bkmain_impl;
  if (!s_context || !ItemCliValidate(item)) {
    LogPrintfAnsi(2, "Book: item %u unknown; not opened", item);
    return;
  }
  const u32 book = ItemCliGetBookId(item);
  if (book >= BOOK_NONE) {
    LogPrintfAnsi(2, "Book: item %u names no book; not opened", item);
    return;
  }
  if (toggle && item == s_context->item) {
    FrameClose(window);
    return;
  }
  const ConstBookData* row = ConstItemGetBook(book);
  if (!row || row->bookType >= BOOK_TYPES) {
    LogPrintfAnsi(2, "Book: book %u has no book type; not opened", book);
    return;
  }
  PlayVoice(voice);
  BookContext& c = *s_context;
  c.item = item;
  c.book = book;
  c.bookDef.flags = row->flags;
  c.bookDef.illustration = row->illustration;
  c.bookDef.title = row->title;
  c.bookDef.bookType = row->bookType;
  c.bookDef.pageCount = BookGetPageDefCount() + 1;
  const u32 mask = ItemCliGetBookPageMask(item);
  if (!BookPageMaskFits(mask, c.bookDef.pageCount))
    LogPrintfAnsi(2, "Book: page mask 0x%x of item %u beyond its %u pages; pages beyond dropped",
                  mask, item, c.bookDef.pageCount - 1);
  const u32 pages = c.bookDef.pageCount - 1;
  c.bookDef.pageMask = pages >= 32 ? mask : mask & ((1u << pages) - 1);
  const FrameProc proc = s_bookProc[c.bookDef.bookType];
  u32 show = FrameGetChild(window, 0);
  if (show && (!proc || !FrameHasClass(show, proc))) {
    FrameDestroy(show);
    show = 0;
  }
  if (!show && proc)
    show = FrameCreate(window, PRESENTATION_STYLES, 0, proc, nullptr, nullptr);
  if (show)
    FrameSendMessage(show, toggle ? BOOK_SHOW_MSG_OPEN : BOOK_SHOW_MSG_REFRESH, nullptr, nullptr);
  FrameInvalidateLayout(window);
}

u32 BookWindowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkmain_impl;
  CBookWindow* self = UiCtlObjectOf<CBookWindow>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CBookWindow>(hdr, msg, param, [&](CBookWindow& o) {
        o.frame = hdr->frameId;
        ASSERTMSG(!s_context, "!s_context");
        s_context = std::make_unique<BookContext>();
        *s_context = {};
        s_context->book = BOOK_NONE;
        s_context->bookDef.bookType = BOOK_TYPES;
        for (u32 m : {UI_MSG_ITEM_PUT, UI_MSG_ITEM_TAKEN, UI_MSG_ITEM_309, UI_MSG_ITEM_CHANGED,
                      UI_MSG_PREF_FLAG_CHANGED})
          FrameRegisterMessage(o.frame, m);
        UiCtlDlgSetCloseButton(o.frame, 1, 1);
        FrameSetMouseFlags(o.frame, 0, u32(-1));
        FrameAddKeyBinding(o.frame, CLOSE_KEY, 0);
      });
    case FRAME_MSG_DESTROY: {
      const u32 result = UiCtlObjectDestroy(hdr, msg, param, self);
      BookArtFree();
      s_context.reset();
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const u32* w = static_cast<const u32*>(msg);
  const u32 show = FrameGetChild(self->frame, 0);
  switch (hdr->msgId) {
    case BOOK_MSG_OPEN:
      if (w)
        BookOpen(self->frame, w[0], true, w[1]);
      return 0;
    case FRAME_MSG_KEY_DOWN:
      if (w && w[0] == CLOSE_KEY) {
        FrameClose(self->frame);
        return 1;
      }
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != 0 || FrameGetParent(n->frameId) != self->frame || !s_context)
        break;
      const BookContext& c = *s_context;
      switch (n->notifyId) {
        case BOOK_NOTIFY_CLOSE:
          FrameClose(self->frame);
          return 0;
        case BOOK_NOTIFY_USE:
          ItemCliUseItem(c.item);
          return 0;
        case BOOK_NOTIFY_TAKE_PAGE:
          if (BookPageValid(n->value, c.bookDef.pageCount))
            ItemCliMoveToBagSlot(c.item, n->value - 1, -1, u32(-1));
          return 0;
        case BOOK_NOTIFY_PUT_PAGE:
          if (BookPageValid(n->value, c.bookDef.pageCount))
            if (const u32 held = BookGetPageItem(n->value))
              ItemCliUseItemOnItem(c.item, held, n->value - 1);
          return 0;
      }
      return 0;
    }
    case UI_MSG_ITEM_PUT:
      if (show)
        FrameSendMessage(show, BOOK_SHOW_MSG_INVENTORY, nullptr, nullptr);
      return 0;
    case UI_MSG_ITEM_TAKEN:
      if (w && s_context && w[1] == s_context->item)
        FrameClose(self->frame);
      else if (show)
        FrameSendMessage(show, BOOK_SHOW_MSG_INVENTORY, nullptr, nullptr);
      return 0;
    case UI_MSG_ITEM_309:
      if (w)
        PlayVoice(w[0]);
      FrameClose(self->frame);
      return 0;
    case UI_MSG_ITEM_CHANGED:
      if (w && s_context && w[0] == s_context->item)
        BookOpen(self->frame, w[0], false, 0);
      return 0;
    case UI_MSG_PREF_FLAG_CHANGED:
      if (w && w[0] == PREF_WINDOW_DISABLE_CLOSE)
        UiCtlDlgSetCloseButton(self->frame, 1, 1);
      return 0;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (l && show) {
        const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
        FrameSetRect(show, pos, size);
      }
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims && show) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, show, avail);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
