// The book reader: the game view's child 10 "Book", opened when the server
// tells the client to open a book item. It holds the one book context of
// the program (the item, its book's definition, the page count with the
// table of contents as page 0, the pages bound in the item) and turns its
// presentation's requests (close, use the book, take a page out, put one
// in) into item-client requests. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

struct ConstBookPage;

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
// To the page-turning book: the page lying open (param u32*).
constexpr u32 BOOK_TURN_MSG_FRONT = 73;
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
// Whether page p (1 to 32; any other is not) is bound in the context's
// book.
bool BookPagePresent(u32 page);
// Whether page p can go into the context's book: one its mask can hold
// (1 to 32) and not bound yet.
bool BookPageMissing(u32 page);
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

// ---- page queries ----

struct BookPageInfo {
  u32 page;
  u32 held;      // the first item of the player's with the page's key, 0 none
  bool present;  // bound in the book (the contents always)
  // Caption, caption while missing, body, clue (coded texts, null when none).
  const char16_t* texts[4];
  const ConstBookPage* def;  // null for the contents
};
constexpr u32 BOOK_TEXT_CAPTION = 0;
constexpr u32 BOOK_TEXT_CAPTION_MISSING = 1;
constexpr u32 BOOK_TEXT_BODY = 2;
constexpr u32 BOOK_TEXT_CLUE = 3;
constexpr u32 BOOK_PAGE_FLAG_MODEL = 0x1;     // the picture is a model's icon
constexpr u32 BOOK_PAGE_FLAG_ICON = 0x2;      // the picture is an icon, not an illustration
constexpr u32 BOOK_PAGE_FLAG_TAKE_OUT = 0x4;  // the page may be taken out
constexpr u32 BOOK_FLAG_USE = 0x2;            // the pages offer the button that uses the book

void BookGetPageInfo(u32 page, BookPageInfo* out);
// The book item's name (coded), null without a book.
const char16_t* BookGetTitle();
// The contents' caption, a missing page's own caption when it has one, else
// the page's caption (coded, null for none).
const char16_t* BookPageGetCaption(const BookPageInfo& info);
// The page (1-based) whose key is the item's definition, else u32(-1).
u32 BookFindPageForItem(u32 item);

// ---- art (the open book's type) ----

constexpr u32 BOOK_ART_FILES = 11;
constexpr u32 BOOK_ART_CIPHER_PAGE = 0, BOOK_ART_ROLLER = 1, BOOK_ART_CIPHER_SLOT = 2,
              BOOK_ART_LEFT = 3, BOOK_ART_LEFT_PLAIN = 4, BOOK_ART_MISSING = 5,
              BOOK_ART_RIGHT = 6, BOOK_ART_SCROLL = 7, BOOK_ART_EDGE_1 = 8,
              BOOK_ART_EDGE_2 = 9, BOOK_ART_CORNER = 10;
// Loads the rows the book type uses (replacing what was loaded).
void BookArtCreate(u32 bookType);
void BookArtFree();
// A new reference to a loaded row's material (the caller closes it); null
// (logged) for a row the type did not load.
HGrMaterial BookArtGetMaterial(u32 row);
bool BookArtIsLoaded(u32 row);
void BookArtGetDims(u32 row, float out[2]);
// The page-corner curl on a paint rectangle: against the right edge, or
// mirrored against the left one.
void BookArtDrawCorner(u32 frame, bool left, const float rect[4], u32 layer);

// ---- the page-turning book's turn state ----

constexpr u32 BOOK_WIDTH = 512, BOOK_HEIGHT = 450;
constexpr u32 BOOK_ELEMENT_NONE = 6;
constexpr u32 BOOK_DIR_BACKWARD = 0, BOOK_DIR_FORWARD = 1, BOOK_DIR_NONE = 2;
constexpr u32 BOOK_SOUND_PAGE = 332789, BOOK_SOUND_RIFFLE = 332791, BOOK_SOUND_SLOW = 332785;
constexpr u32 BOOK_NO_PAGE = 0xFFFFFFFF;

struct BookTurn {
  float smooth = 0.15f;  // seconds
  float x = 0, targetX = 0, velocity = 0;
  u32 flags = 0;  // bit 0: the page sound at every intermediate page
  u32 direction = BOOK_DIR_NONE;
  u32 drag = BOOK_ELEMENT_NONE;
  float press[2] = {0, 0};
  u32 pressMs = 0;
  u32 back = BOOK_NO_PAGE;
  u32 pageCount = 0;
  u32 front = BOOK_NO_PAGE;
  u32 target = BOOK_NO_PAGE;
};
struct BookSheet {
  u32 isFront;
  u32 page;
};

// The page element under a point of the book (BOOK_ELEMENT_NONE outside).
u32 BookTurnElement(float x, float y);
// The critically damped spring of one tick: value follows target.
void BookSpring(float* value, float* velocity, float target, float smooth, float dt);
// One tick: the spring, then the next leaf of a turn over several pages.
// Returns the sound to play, 0 for none.
u32 BookTurnTick(BookTurn* t, float dt);
// Left button down: starts a drag on a page element when the book rests.
bool BookTurnPress(BookTurn* t, float x, float y, u32 nowMs);
void BookTurnMove(BookTurn* t, float x);
// Left button up: the turn completes or falls back; the sound to play.
u32 BookTurnRelease(BookTurn* t, float x, float y, u32 nowMs);
// Turns to page p (jumping when 4 or more pages away); the sound to play.
u32 BookTurnTo(BookTurn* t, u32 page);
// Shows page p at once.
void BookTurnShow(BookTurn* t, u32 page);
// Which sheet shows the turning leaf and which the open page: sets changed
// bit n when sheet n's page changed. False when they would coincide.
bool BookTurnAssignSheets(BookSheet sheets[2], u32 front, u32 back, u32* changed);

// The pages a contents half lists: {min, max} (max exclusive).
void BookTocRange(u32 pageCount, u32 secondHalf, u32 out[2]);
// The lower-left corner of page slot i of the collection grid, whose height
// is rows x cell (3 slots a row, rows from the top down).
void BookGridCell(u32 index, u32 pageCount, const float cell[2], float out[2]);
u32 BookGridRows(u32 pageCount);
// Whether a collection page may be dragged out: bound, and its definition
// lets it be taken out.
bool BookCollectionPageDraggable(u32 page);

// ---- presentations and their parts ----

u32 BookTurningProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCipherScrollProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCollectionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookScrollProc(const FrameMsgHeader* hdr, void* msg, void* param);

u32 BookSheetProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookPageHostProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookPageBackProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookPagePictureProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookLeftPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookRightPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookTocPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookTocEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCipherContentsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCipherSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCipherTextProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCollectionGridProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCollectionSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookScrollFaceProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookSmallButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookEdgeProc1(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookEdgeProc2(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookScrollViewProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookScrollBarProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookHeadingProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookCaptionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookBodyProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 BookSmallTextProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Book button styles.
constexpr u32 BOOK_BUTTON_CLOSE = 0x800000;
constexpr u32 BOOK_BUTTON_CONTENTS = 0x1000000;
// Small book button messages.
constexpr u32 BOOK_SMALL_MSG_STATE = 81;  // 3: automatic
constexpr u32 BOOK_SMALL_MSG_ROW = 82;
// Page host: the record of its child.
constexpr u32 BOOK_HOST_MSG_CHILD = 0x7FFFFFFF;
struct BookHostChild {
  u32 styles;
  FrameProc proc;
  void* createParam;
};
// The page picture's record.
struct BookPictureRecord {
  u32 fromArchive;
  u32 fileId;
  u32 layout;  // 0 icon, 1 illustration
  u32 dimmed;
};
