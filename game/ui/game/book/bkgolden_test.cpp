// Golden pictures of the book reader over the content's words, art, forms
// and demo books on the headless software device (testdata/,
// QV_GPU_WRITE_GOLDEN=1 rewrites them), with the item client on a channel-0
// link: the page-turning book at its contents, at rest on a page and in the
// middle of a forward turn, the cipher scroll, the page collection and the
// single-page scroll; and the art each book type loads.
#include <cstring>

#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/book/book.h"
#include "engine/frame/framepriv.h"
#include "game/ui/uigolden_util.h"

namespace bkgolden_test {

constexpr u32 PLAYER = 10;
constexpr u32 BACKPACK = 1;
constexpr u32 ALMANAC = 60, CIPHER = 61, LETTERS = 62, NOTICE = 63, LETTER_3 = 64,
              CIPHER_EMPTY = 65;
constexpr u32 LETTER_3_KEY = 33;

class BookGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("book", uigolden::ReadContent("const/book.tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The cipher scroll's stand and its textures, as the content builder
    // writes them.
    std::string error;
    std::vector<u8> bytes;
    std::vector<u32> textures;
    ASSERT_TRUE(ContentBuildModel(uigolden::ReadContent("models/cipher_stand.mdl"),
                                  "cipher_stand.mdl", &bytes, &textures, &error))
        << error;
    content.Store(329762, bytes);
    for (const auto& [id, file] : {std::pair{12291u, "textures/wood.tex"},
                                   std::pair{12294u, "textures/metal.tex"}}) {
      ASSERT_TRUE(ContentBuildTexture(uigolden::ReadContent(file), file, &bytes, &error)) << error;
      content.Store(id, bytes);
    }
    m_items.Open();
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 0, BACKPACK,
                                           20, 0}),
              1);
    // The almanac lacks its fourth page; the letters their third, which the
    // player carries.
    Book(ALMANAC, 1, 0x1FF7, 97800, 0);
    Book(CIPHER, 0, 0x2, 3910, 1);
    Book(LETTERS, 2, 0x1B, 97845, 2);
    Book(NOTICE, 3, 0x1, 97850, 3);
    Item(LETTER_3, LETTER_3_KEY, 30118, 4);
    Book(CIPHER_EMPTY, 0, 0, 3910, 5);
    for (u32 p = 0; p < 13; ++p)
      Page(1, p, 97801 + p, 0, 97830 + p % 5, 0);
    Page(0, 0, 97860, 0, 97862, 97864);
    Page(0, 1, 97861, 0, 97863, 97865);
    for (u32 p = 0; p < 5; ++p)
      Page(2, p, 97840 + p, 0, 0, 0);
    Page(3, 0, 97850, 0, 97851, 0);
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    m_items.Close();
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
  }
  void Item(u32 item, u32 defId, u32 name, u32 slot, std::initializer_list<u32> codes = {}) {
    ASSERT_EQ(m_link.Send(ItemTest::General(item, 43, 0, 10)), 1);
    ItemMsgDetails details = ItemTest::Details(item, codes, 1, defId);
    std::memset(details.baseName, 0, sizeof details.baseName);
    const std::u16string coded = TextEncode(name);
    std::memcpy(details.baseName, coded.data(), coded.size() * 2);
    ASSERT_EQ(m_link.Send(details), 1);
    ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, slot}), 1);
  }
  void Book(u32 item, u32 book, u32 mask, u32 name, u32 slot) {
    Item(item, 500 + item, name, slot, {(647u << 20) | book, (648u << 20) | mask});
  }
  void Page(u32 book, u32 page, u32 caption, u32 missing, u32 body, u32 clue) {
    ItemMsgBookPage m{};
    m.id = ITEMMSG_BOOK_PAGE;
    m.book = book;
    m.page = page;
    const u32 ids[4] = {caption, missing, body, clue};
    for (u32 i = 0; i < 4; ++i)
      if (ids[i]) {
        const std::u16string coded = TextEncode(ids[i]);
        std::memcpy(m.text[i], coded.data(),
                    std::min<size_t>(coded.size(), ITEMMSG_BOOK_TEXT_CHARS - 1) * 2);
      }
    ASSERT_EQ(m_link.Send(m), 1);
  }
  u32 Open(u32 item, float w, float h) {
    m_window = FrameCreate(root, 0x20, 10, &BookWindowProc, nullptr, u"Book");
    if (!m_window)
      return 0;
    Place(m_window, 80, 40, w, h);
    u32 words[2] = {item, 0};
    FrameSendMessage(m_window, BOOK_MSG_OPEN, words, nullptr);
    Settle();
    return m_window;
  }
  static void Mouse(u32 frame, u32 msgId, float x, float y) {
    FrameMouseMsg m = {0, 0, x, y, 1, 1, 0};
    IFrame::Send(IFrame::FromId(frame), msgId, &m, nullptr);
  }
  // Lets the leaf move on until the book rests or stands at its target.
  void Ticks(u32 count) {
    for (u32 i = 0; i < count; ++i)
      FrameTick(16);
    Settle();
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
  u32 m_window = 0;
};

TEST_F(BookGoldenTest, ThePageTurningBook) {
  if (IsSkipped())
    return;
  const u32 window = Open(ALMANAC, 512, 450);
  ASSERT_TRUE(window);
  const u32 book = FrameGetChild(window, 0);
  ASSERT_TRUE(FrameHasClass(book, &BookTurningProc));
  ExpectFrame(window, "book_contents");
  // A click on the forward corner turns to page 1.
  Mouse(book, FRAME_MSG_MOUSE_DOWN, 500, 10);
  Mouse(book, FRAME_MSG_CLICK, 500, 10);
  Ticks(120);
  ExpectFrame(window, "book_page_1");
  // Held in the middle of a forward turn to page 2.
  Mouse(book, FRAME_MSG_MOUSE_DOWN, 500, 10);
  Mouse(book, FRAME_MSG_MOUSE_MOVE, 256, 10);
  Ticks(120);
  ExpectFrame(window, "book_turning");
  // Let go past the middle: page 2 lies open. Page 4 is missing.
  Mouse(book, FRAME_MSG_CLICK, 256, 10);
  Ticks(120);
  for (u32 p = 0; p < 2; ++p) {
    Mouse(book, FRAME_MSG_MOUSE_DOWN, 500, 10);
    Mouse(book, FRAME_MSG_CLICK, 500, 10);
    Ticks(120);
  }
  ExpectFrame(window, "book_page_missing");
}

TEST_F(BookGoldenTest, TheCipherScrollTheCollectionAndTheScroll) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(Open(CIPHER, 512, 490));
  Ticks(120);
  ExpectFrame(m_window, "book_cipher");
  FrameDestroy(m_window);
  // Without a bound page: its contents, no item in the slot.
  ASSERT_TRUE(Open(CIPHER_EMPTY, 512, 490));
  Ticks(120);
  ExpectFrame(m_window, "book_cipher_contents");
  FrameDestroy(m_window);
  ASSERT_TRUE(Open(LETTERS, 256, 256));
  ExpectFrame(m_window, "book_collection");
  FrameDestroy(m_window);
  ASSERT_TRUE(Open(NOTICE, 400, 500));
  ExpectFrame(m_window, "book_scroll");
}

TEST_F(BookGoldenTest, EachTypeLoadsOnlyItsArt) {
  if (IsSkipped())
    return;
  struct Case {
    u32 item;
    std::vector<u32> rows;
  } cases[] = {{NOTICE, {BOOK_ART_SCROLL}},
               {ALMANAC,
                {BOOK_ART_LEFT, BOOK_ART_LEFT_PLAIN, BOOK_ART_MISSING, BOOK_ART_RIGHT,
                 BOOK_ART_EDGE_1, BOOK_ART_EDGE_2, BOOK_ART_CORNER}},
               {CIPHER,
                {BOOK_ART_CIPHER_PAGE, BOOK_ART_ROLLER, BOOK_ART_CIPHER_SLOT, BOOK_ART_RIGHT}},
               {LETTERS, {}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Open(c.item, 300, 300));
    std::vector<u32> loaded;
    for (u32 row = 0; row < BOOK_ART_FILES; ++row)
      if (BookArtIsLoaded(row))
        loaded.push_back(row);
    EXPECT_EQ(loaded, c.rows) << "item " << c.item;
    FrameDestroy(m_window);
    EXPECT_FALSE(BookArtIsLoaded(BOOK_ART_SCROLL)) << "the art goes with the window";
  }
}

}  // namespace bkgolden_test
