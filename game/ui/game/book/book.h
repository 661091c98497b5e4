// The book reader: the game view's child 10 "Book", opened when the server
// tells the client to open a book item. It holds the one book context of
// the program (the item, its book's definition, the page count with the
// table of contents as page 0, the pages bound in the item) and turns its
// presentation's requests (close, use the book, take a page out, put one
// in) into item-client requests. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 BOOK_TYPES = 4;       // page-turning book, cipher scroll, collection, single page
constexpr u32 BOOK_PAGE_TOC = 0;    // page 0: the table of contents
constexpr u32 BOOK_PAGES_MAX = 18;  // page definitions of one book at most
constexpr u32 BOOK_NONE = 33;

constexpr u32 BOOK_MSG_OPEN = 70;  // to the window: msg const u32[2] {item, voice file}
// To the presentation (child 0): a fresh opening, a refresh keeping the
// page, an inventory change.
constexpr u32 BOOK_SHOW_MSG_OPEN = 70;
constexpr u32 BOOK_SHOW_MSG_REFRESH = 71;
constexpr u32 BOOK_SHOW_MSG_INVENTORY = 72;
// From the presentation.
constexpr u32 BOOK_NOTIFY_CLOSE = 6;
constexpr u32 BOOK_NOTIFY_USE = 7;
constexpr u32 BOOK_NOTIFY_TAKE_PAGE = 8;  // value: the page
constexpr u32 BOOK_NOTIFY_PUT_PAGE = 9;   // value: the page

struct BookDef {
  u32 flags;
  u32 illustration;
  u32 title;
  u32 bookType;   // BOOK_TYPES: none
  u32 pageCount;  // page definitions + 1
  u32 pageMask;   // bit n: page n + 1 is bound in the item
};
struct BookContext {
  u32 item;
  u32 book;  // BOOK_NONE: none
  BookDef bookDef;
};

// The context while the window exists, else null.
BookContext* BookContextGet();
// Whether the page mask fits the page count: at most one bit a page and
// none beyond the last page.
bool BookPageMaskFits(u32 pageMask, u32 pageCount);
// Whether page p may be taken out or put in: not the table of contents and
// inside the book.
bool BookPageValid(u32 page, u32 pageCount);
// The number of page definitions of the context's book.
u32 BookGetPageDefCount();
// The item of the player's whose item key is page p's, 0 for none or the
// table of contents.
u32 BookGetPageItem(u32 page);
// Opens or refreshes the book of an item (toggle: the open book's item
// closes it, and a new book starts at its first view).
void BookOpen(u32 window, u32 item, bool toggle, u32 voice);

// The presentations by book type; a type whose presentation is not built
// shows nothing.
void BookSetPresentation(u32 bookType, FrameProc proc);

u32 BookWindowProc(const FrameMsgHeader* hdr, void* msg, void* param);
