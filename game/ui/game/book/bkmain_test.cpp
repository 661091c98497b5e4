// The book reader window over the real item client: opening a book item
// and toggling it closed, a book without pages, the page mask, the
// presentation's requests and the inventory changes that close or refresh
// it; and the game view's child 10 made once.
#include <vector>

#include "game/const/consttest_util.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

namespace bkmain_test {

using namespace gmctltest;

// Book 0: a cipher scroll (type 1) of two item pages (keys 501 and 502);
// book 1: a page-turning book (type 0) without pages.
const char* const BOOKS_TSV =
    "row\tbook\tbookType\tflags\ttitle\tillustration\tpages\n"
    "0\t0\t1\t0\t3910\t12296\t501;0;4;12296;502;1;0;12297\n"
    "1\t1\t0\t0\t100298\t0\t\n";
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

}  // namespace bkmain_test
