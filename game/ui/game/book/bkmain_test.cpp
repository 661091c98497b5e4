// The book reader window over the real item client: opening a book item
// and toggling it closed, a book without pages, the page mask, the
// presentation's requests and the inventory changes that close or refresh
// it; and the game view's child 10 made once.
#include <string>
#include <vector>

#include "game/const/consttest_util.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/uimsg/uimsg.h"
#include "engine/controls/ctlview.h"
#include "tools/testing/qvtest.h"

namespace bkmain_test {

using namespace gmctltest;

// Pages {key, position, flags, picture} of keys first, first + 1, ...: the
// odd pages may be taken out.
std::string Pages(u32 first, u32 count) {
  std::string out;
  for (u32 i = 0; i < count; ++i)
    out += (i ? ";" : "") + std::to_string(first + i) + ";" + std::to_string(i) + ";" +
           (i % 2 ? "0" : "4") + ";12296";
  return out;
}

// Book 0: a cipher scroll (type 1) of two item pages (keys 501 and 502);
// book 1: a page-turning book (type 0) without pages; books 2 and 3
// page-turning books of 9 and 18 pages; book 4 a collection (type 2) of 7
// pages (keys 701 to 707); book 5 a single-page scroll (type 3).
const std::string BOOKS_TSV =
    "row\tbook\tbookType\tflags\ttitle\tillustration\tpages\n"
    "0\t0\t1\t0\t3910\t12296\t501;0;4;12296;502;1;0;12297\n"
    "1\t1\t0\t0\t100298\t0\t\n"
    "2\t2\t0\t2\t3910\t12296\t" + Pages(520, 9) + "\n"
    "3\t3\t0\t0\t100298\t0\t" + Pages(540, 18) + "\n"
    "4\t4\t2\t0\t100298\t0\t" + Pages(701, 7) + "\n"
    "5\t5\t3\t0\t100298\t0\t" + Pages(801, 1) + "\n";
constexpr u32 BOOK_ITEM = 70, OTHER_BOOK = 71, PAGE_ITEM = 72;

TEST(BookRules, PageMaskAndPages) {
  EXPECT_TRUE(BookPageMaskFits(0x3, 3));
  EXPECT_FALSE(BookPageMaskFits(0x4, 3)) << "a bit beyond the last page";
  EXPECT_TRUE(BookPageMaskFits(0, 1)) << "only the table of contents";
  EXPECT_FALSE(BookPageMaskFits(1, 1));
  EXPECT_FALSE(BookPageValid(BOOK_PAGE_TOC, 3)) << "the contents never leave";
  EXPECT_TRUE(BookPageValid(2, 3));
  EXPECT_FALSE(BookPageValid(3, 3));
}

u32 s_shows = 0;
std::vector<u32>& ShowMsgs() {
  static std::vector<u32> s;
  return s;
}
u32 ShowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= BOOK_SHOW_MSG_OPEN && hdr->msgId <= BOOK_SHOW_MSG_INVENTORY) {
    ShowMsgs().push_back(hdr->msgId);
    return 0;
  }
  if (hdr->msgId == FRAME_MSG_CREATE)
    ++s_shows;
  return FrameCallBaseProc(hdr, msg, param);
}

class BookTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    ConstTestLoad("book", BOOKS_TSV);
    BookSetPresentation(1, &ShowProc);
    s_shows = 0;
    ShowMsgs().clear();
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    EnterWithInventory();
    BookItem(BOOK_ITEM, 0, 0x1, BACKPACK, 0);
    BookItem(OTHER_BOOK, 1, 0, BACKPACK, 1);
    Sent();
  }
  void TearDown() override {
    if (FrameIsValid(parent))
      FrameDestroy(parent);
    BookSetPresentation(1, &BookCipherScrollProc);
    ConstTablesReset();
    GmCtlTest::TearDown();
  }
  // An item of the player's whose definition is a page's key.
  void PageItem(u32 item, u32 key, u32 slot) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, 43, 0, 0, 0, 0, 0, 0}), 1);
    ItemMsgDetails d{};
    d.id = ITEMMSG_DETAILS;
    d.item = item;
    d.defId = key;
    d.quantity = 1;
    ASSERT_EQ(Send(d), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, slot}), 1);
  }
  void BookItem(u32 item, u32 book, u32 mask, u32 bag, u32 slot) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, 43, 0, 0, 0, 0, 0, 0}), 1);
    ItemMsgDetails d{};
    d.id = ITEMMSG_DETAILS;
    d.item = item;
    d.defId = 600 + item;
    d.quantity = 1;
    d.codes[d.codeCount++] = (647u << 20) | book;
    if (mask)
      d.codes[d.codeCount++] = (648u << 20) | mask;
    ASSERT_EQ(Send(d), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, bag, slot}), 1);
  }
  u32 Window() { return FrameCreate(parent, 0x20, 10, &BookWindowProc, nullptr, nullptr); }
  static void Open(u32 window, u32 item) {
    u32 words[2] = {item, 0};
    FrameSendMessage(window, BOOK_MSG_OPEN, words, nullptr);
  }
  static void Notify(u32 window, u32 id, u32 value) {
    FrameNotifyRecord n = {FrameGetChild(window, 0), 0, id, value, 0};
    Deliver(window, FRAME_MSG_NOTIFY, &n);
  }
  u32 parent = 0;
};

TEST_F(BookTest, OpeningTheOpenBookAgainClosesIt) {
  const u32 window = Window();
  Open(window, BOOK_ITEM);
  ASSERT_TRUE(BookContextGet());
  EXPECT_EQ(BookContextGet()->book, 0u);
  EXPECT_EQ(BookContextGet()->bookDef.bookType, 1u);
  EXPECT_EQ(BookContextGet()->bookDef.pageCount, 3u) << "two pages and the contents";
  EXPECT_EQ(BookContextGet()->bookDef.pageMask, 0x1u);
  EXPECT_EQ(s_shows, 1u);
  EXPECT_EQ(ShowMsgs(), (std::vector<u32>{BOOK_SHOW_MSG_OPEN}));
  Open(window, BOOK_ITEM);
  EXPECT_FALSE(FrameIsValid(window));
  EXPECT_FALSE(BookContextGet()) << "the context goes with the window";
}

TEST_F(BookTest, ABookWithoutPagesHasOnlyItsContents) {
  const u32 window = Window();
  Open(window, OTHER_BOOK);
  ASSERT_TRUE(BookContextGet());
  EXPECT_EQ(BookContextGet()->bookDef.pageCount, 1u);
  ASSERT_NE(FrameGetChild(window, 0), 0u);
  EXPECT_TRUE(FrameHasClass(FrameGetChild(window, 0), &BookTurningProc));
  EXPECT_EQ(s_shows, 0u);
  // The other book replaces it and starts at its first view.
  Open(window, BOOK_ITEM);
  EXPECT_EQ(BookContextGet()->item, BOOK_ITEM);
  EXPECT_EQ(s_shows, 1u);
}

// Only pages 1 to 32 fit the item's mask: any other page number (the
// contents' 0, one past the 32nd a long book could name) is neither bound
// nor missing, so it is never put in.
TEST_F(BookTest, OnlyPagesTheMaskHoldsArePresentOrMissing) {
  EXPECT_FALSE(BookPageMissing(2)) << "no book open";
  const u32 window = Window();
  Open(window, BOOK_ITEM);
  ASSERT_TRUE(BookContextGet());
  const struct {
    u32 page;
    bool present, missing;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true},
               {32, false, true}, {33, false, false}, {u32(-1), false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(BookPagePresent(c.page), c.present) << "page " << c.page;
    EXPECT_EQ(BookPageMissing(c.page), c.missing) << "page " << c.page;
  }
}

TEST_F(BookTest, PagesGoOutAndInThroughTheItemClient) {
  const u32 window = Window();
  Open(window, BOOK_ITEM);
  Notify(window, BOOK_NOTIFY_TAKE_PAGE, 1);
  Notify(window, BOOK_NOTIFY_TAKE_PAGE, BOOK_PAGE_TOC);
  Notify(window, BOOK_NOTIFY_TAKE_PAGE, 3);
  auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u) << "the contents and a page beyond the book stay";
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_MOVE_TO_BAG_SLOT));
  EXPECT_EQ(sent[0][1], BOOK_ITEM);
  // Putting page 2 in needs an item of its key (502) in the inventory.
  Notify(window, BOOK_NOTIFY_PUT_PAGE, 2);
  EXPECT_TRUE(SentWords().empty()) << "no item of the page's key";
  ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, PAGE_ITEM, 1072, 43, 0, 0, 0, 0, 0, 0}), 1);
  ItemMsgDetails d{};
  d.id = ITEMMSG_DETAILS;
  d.item = PAGE_ITEM;
  d.defId = 502;
  d.quantity = 1;
  ASSERT_EQ(Send(d), 1);
  ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, PAGE_ITEM, BACKPACK, 5}), 1);
  Notify(window, BOOK_NOTIFY_PUT_PAGE, 2);
  sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_USE_ON_ITEM));
  Notify(window, BOOK_NOTIFY_USE, 0);
  sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_USE, BOOK_ITEM}));
}

TEST_F(BookTest, InventoryChangesRefreshAndTheBookLeavingCloses) {
  const u32 window = Window();
  Open(window, BOOK_ITEM);
  ShowMsgs().clear();
  ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_MOVE, PLAYER, OTHER_BOOK, BACKPACK, 7}), 1);
  EXPECT_FALSE(ShowMsgs().empty());
  for (u32 m : ShowMsgs())
    EXPECT_EQ(m, BOOK_SHOW_MSG_INVENTORY);
  EXPECT_TRUE(FrameIsValid(window));
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, BOOK_ITEM}), 1);
  EXPECT_FALSE(FrameIsValid(window)) << "the book left the inventory";
}

// The presentation of each book type, and what the page-turning book's
// contents list.
class BookShowTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    BookSetPresentation(1, &BookCipherScrollProc);
  }
  // The list of contents half `half` on the sheet that shows page 0.
  static u32 TocList(u32 window, u32 half) {
    const u32 book = FrameGetChild(window, 0);
    for (u32 s = 0; s < 2; ++s) {
      const u32 host = FrameGetChild(FrameGetChild(book, s), 4 + half);
      if (!host)
        continue;
      const u32 page = FrameGetChild(host, 0);
      const u32 view = FrameGetChild(page, 2);
      if (!view || !FrameIsShown(view))
        return 0;
      return CtlViewGetPage(view);
    }
    return 0;
  }
  static std::vector<u32> Codes(u32 list) {
    std::vector<u32> out;
    for (u32 p = 0; p < 40; ++p)
      if (FrameGetChild(list, p))
        out.push_back(p);
    return out;
  }
  static s32 DragOver(u32 frame, u32 item) {
    s32 accept = -1;
    FrameDragMsg d = {0, 0, 5, &item, 0, &accept, 0, 0};
    Deliver(frame, FRAME_MSG_DRAG_TARGET_OVER, &d);
    return accept;
  }
};

TEST_F(BookShowTest, EachBookTypeOpensItsPresentation) {
  struct Case {
    u32 book;
    FrameProc proc;
  } cases[] = {{1, &BookTurningProc},
               {0, &BookCipherScrollProc},
               {4, &BookCollectionProc},
               {5, &BookScrollProc},
               {2, &BookTurningProc}};
  const u32 window = Window();
  u32 item = 80;
  for (const Case& c : cases) {
    BookItem(item, c.book, 0, POUCH, item - 80);
    Open(window, item);
    ASSERT_TRUE(FrameIsValid(window));
    const u32 show = FrameGetChild(window, 0);
    ASSERT_NE(show, 0u) << "book " << c.book;
    EXPECT_TRUE(FrameHasClass(show, c.proc)) << "book " << c.book;
    ++item;
  }
}

TEST_F(BookShowTest, TheContentsListNineAPageHalf) {
  struct Case {
    u32 book;
    std::vector<u32> left, right;
  } cases[] = {
      {2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {1, {}, {}},
  };
  for (const Case& c : cases) {
    const u32 window = Window();
    BookItem(90 + c.book, c.book, 0, POUCH, c.book);
    Open(window, 90 + c.book);
    const u32 left = TocList(window, 0), right = TocList(window, 1);
    EXPECT_EQ(left ? Codes(left) : std::vector<u32>{}, c.left) << "book " << c.book;
    EXPECT_EQ(right ? Codes(right) : std::vector<u32>{}, c.right) << "book " << c.book;
    if (c.right.empty()) {
      EXPECT_EQ(right, 0u) << "no right-hand list for book " << c.book;
    }
    if (left) {
      FrameProc bar = nullptr;
      FrameSendMessage(FrameGetParent(FrameGetParent(left)), CTL_VIEW_MSG_BAR_CLASS, nullptr, &bar);
      EXPECT_EQ(bar, &BookScrollBarProc) << "the contents scroll with the book's bar";
    }
    FrameDestroy(window);
  }
}

TEST_F(BookShowTest, ACipherScrollWithABoundPageRefusesEveryItemDrag) {
  PageItem(PAGE_ITEM, 502, 5);
  PageItem(PAGE_ITEM + 1, 501, 6);
  const u32 window = Window();
  Open(window, BOOK_ITEM);  // page 1 bound
  const u32 scroll = FrameGetChild(window, 0);
  ASSERT_TRUE(FrameHasClass(scroll, &BookCipherScrollProc));
  EXPECT_EQ(DragOver(scroll, PAGE_ITEM), 0) << "page 2 matches, but a page is bound";
  EXPECT_EQ(DragOver(scroll, OTHER_BOOK), 0);
  // An unbound scroll takes the item of a missing page only.
  BookItem(74, 0, 0, POUCH, 9);
  Open(window, 74);
  EXPECT_EQ(DragOver(scroll, PAGE_ITEM), 3);
  EXPECT_EQ(DragOver(scroll, PAGE_ITEM + 1), 3);
  EXPECT_EQ(DragOver(scroll, OTHER_BOOK), 0) << "an item of no page";
}

TEST_F(BookShowTest, TheCollectionHasASlotAPageAndOnlyTakeOutPagesDrag) {
  // Pages 1 to 7 bound but page 4; odd pages may be taken out.
  BookItem(75, 4, 0x77, POUCH, 3);
  PageItem(PAGE_ITEM, 704, 5);
  const u32 window = Window();
  Open(window, 75);
  const u32 collection = FrameGetChild(window, 0);
  ASSERT_TRUE(FrameHasClass(collection, &BookCollectionProc));
  const u32 grid = FrameGetChild(collection, 1);
  EXPECT_EQ(Codes(grid), (std::vector<u32>{1, 2, 3, 4, 5, 6, 7}));
  struct Case {
    u32 page;
    bool draggable;
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, false}, {5, true}, {0, false}, {8, false}};
  for (const Case& c : cases)
    EXPECT_EQ(BookCollectionPageDraggable(c.page), c.draggable) << "page " << c.page;
  // A bound page names itself, the missing page 4 the player carries shows
  // its item, the missing page 5 of no item has no tooltip.
  EXPECT_TRUE(FrameHasTooltip(FrameGetChild(grid, 4)));
  Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, PAGE_ITEM});
  EXPECT_FALSE(FrameHasTooltip(FrameGetChild(grid, 4))) << "no longer carried";
  PageItem(PAGE_ITEM, 704, 5);
  // Pressing and moving a slot drags its page out only when it may leave.
  const u32 root = FrameGetParent(parent);
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{4, false}}) {
    const u32 slot = FrameGetChild(grid, c.page);
    ASSERT_NE(slot, 0u);
    FrameMouseMsg down = {0, 0, 10, 10, 1, 1, 0}, move = {0, 0, 30, 30, 1, 1, 0};
    Deliver(slot, FRAME_MSG_MOUSE_DOWN, &down);
    Deliver(slot, FRAME_MSG_MOUSE_MOVE, &move);
    EXPECT_EQ(FrameGetChild(root, FRAME_CHILD_DRAG) != 0, c.draggable) << "page " << c.page;
    FrameDragCancel();
    FrameDestroyDragFrame();
  }
  EXPECT_EQ(DragOver(collection, PAGE_ITEM), 3) << "page 4 is missing";
  PageItem(PAGE_ITEM + 1, 701, 6);
  EXPECT_EQ(DragOver(collection, PAGE_ITEM + 1), 0) << "page 1 is bound";
  // Dropping the page's item puts it in.
  s32 accept = 0;
  u32 item = PAGE_ITEM;
  FrameDragMsg d = {0, 0, 5, &item, 0, &accept, 0, 0};
  Deliver(collection, FRAME_MSG_DRAG_TARGET, &d);
  const auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_USE_ON_ITEM));
  // Its dialog close button closes the whole book.
  FrameClose(collection);
  EXPECT_FALSE(FrameIsValid(window));
}

}  // namespace bkmain_test
