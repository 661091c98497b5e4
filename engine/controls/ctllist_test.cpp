// The list control: selection after deletes, keys, inserts, paging by the
// scroll bar, the header row, finding, reading and writing items, moving
// rows, and the golden picture of a list with header, selection and images.
#include "engine/controls/ctllist.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltest_util.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexture.h"

namespace {

using namespace ctltest;

class CtlListTest : public CtlTextFixture {
 protected:
  // A list of `rows` one-column rows without text (each 3 high), param = row;
  // rows whose bit is set in `unselectable` cannot be selected.
  u32 MakeList(u32 rows, u32 unselectable = 0, u32 styles = 0, float height = 30) {
    u32 f = FrameCreate(parent, styles, 1, &CtlListProc, nullptr, nullptr);
    Place(f, 0, 0, 100, height);
    for (u32 r = 0; r < rows; ++r)
      AddRow(f, r, r < 32 && ((unselectable >> r) & 1));
    Redraw();
    NotifyLog().clear();
    return f;
  }
  static void AddRow(u32 f, u32 param, bool unselectable, u32 index = u32(-1)) {
    CtlListItem item = {};
    item.fieldMask = FIELD_PARAM | FIELD_FLAGS | (index != u32(-1) ? FIELD_INDEX : 0);
    item.param = param;
    item.flags = unselectable ? CTL_LIST_ITEM_UNSELECTABLE : 0;
    item.index = index;
    FrameSendMessage(f, CTL_LIST_MSG_INSERT, &item, nullptr);
  }
  static u32 Word(u32 f, u32 msgId) {
    u32 value = 0xDEAD;
    FrameSendMessage(f, msgId, nullptr, &value);
    return value;
  }
  static s32 Selection(u32 f) { return s32(Word(f, CTL_LIST_MSG_GET_SELECTION)); }
  static u32 Param(u32 f, u32 row) {
    CtlListItem item = {};
    item.fieldMask = FIELD_PARAM;
    item.index = row;
    FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &item, nullptr);
    return item.param;
  }
  static void Key(u32 f, u32 key) {
    FrameKeyMsg k = {key, 0, 0};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_KEY_DOWN, &k, nullptr);
  }
  static void FromBar(u32 f, u32 notifyId, u32 value = 0) {
    FrameNotifyRecord n = {FrameGetChild(f, 0), 0, notifyId, value, 0};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_NOTIFY, &n, nullptr);
  }
  static std::vector<u32> Selections() {
    std::vector<u32> out;
    for (const Notified& n : NotifyLog())
      if (n.notifyId == CTL_LIST_NOTIFY_SELECTION)
        out.push_back(n.value);
    return out;
  }
};

TEST_F(CtlListTest, DeletingTheSelectedRowSelectsTheNearestSelectableRow) {
  struct Case {
    const char* name;
    u32 rows;
    u32 unselectable;  // bit per row
    s32 selected;
    s32 deleted;  // -1: the selection
    s32 expected;
    bool notifies;
  };
  const Case cases[] = {
      {"last row, the one above takes it", 4, 0, 3, 3, 2, true},
      {"last row, skipping an unselectable one", 4, 0b0100, 3, -1, 1, true},
      {"middle row, the row taking its place", 4, 0, 1, 1, 1, true},
      {"only row above unselectable: the next row", 4, 0b0001, 1, 1, 1, true},
      {"nothing selectable left", 2, 0b0001, 1, 1, -1, true},
      {"a row above the selection moves it up", 4, 0, 3, 0, 2, false},
      {"a row below the selection leaves it", 4, 0, 1, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 f = MakeList(c.rows, c.unselectable);
    FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(u32(c.selected)), nullptr);
    NotifyLog().clear();
    FrameSendMessage(f, CTL_LIST_MSG_DELETE, FrameMsgValue(u32(c.deleted)), nullptr);
    EXPECT_EQ(Selection(f), c.expected);
    EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_COUNT), c.rows - 1);
    const std::vector<u32> expected =
        c.notifies ? std::vector<u32>{u32(c.expected)} : std::vector<u32>{};
    EXPECT_EQ(Selections(), expected);
    const u32 freed = c.deleted == -1 ? u32(c.selected) : u32(c.deleted);
    ASSERT_FALSE(NotifyLog().empty());
    EXPECT_EQ(NotifyLog()[0], (Notified{f, CTL_LIST_NOTIFY_FREE_ROW, freed}));
    FrameDestroy(f);
  }
}

TEST_F(CtlListTest, EveryKeyEndsWithASelectionNotify) {
  struct Case {
    const char* name;
    u32 styles;
    u32 unselectable;
    s32 selected;
    u32 key;
    s32 expected;
    bool notifies;
  };
  const Case cases[] = {
      {"Down from nothing selects row 0", 0, 0, -1, 28, 0, true},
      {"Down skips an unselectable row", 0, 0b010, 0, 28, 2, true},
      {"Down on the last row keeps it and notifies", 0, 0, 3, 28, 3, true},
      {"Right moves like Down", 0, 0, 1, 30, 2, true},
      {"Up from nothing selects the last row", 0, 0, -1, 31, 3, true},
      {"Left moves like Up", 0, 0, 2, 29, 1, true},
      {"Up on the first row keeps it", 0, 0, 0, 31, 0, true},
      {"a letter notifies the same selection", 0, 0, 2, 65, 2, true},
      {"no-select lists stay silent", CTL_LIST_STYLE_NO_SELECT, 0, -1, 28, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 f = MakeList(4, c.unselectable, c.styles);
    FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(u32(c.selected)), nullptr);
    NotifyLog().clear();
    Key(f, c.key);
    EXPECT_EQ(Selection(f), c.expected);
    EXPECT_EQ(Selections(),
              c.notifies ? std::vector<u32>{u32(c.expected)} : std::vector<u32>{});
    FrameDestroy(f);
  }
}

TEST_F(CtlListTest, InsertingBeyondTheCountAppendsAndAnInsertMovesTheSelection) {
  u32 f = MakeList(3);
  AddRow(f, 10, false, 7);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_COUNT), 4u);
  EXPECT_EQ(Param(f, 3), 10u);
  FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  AddRow(f, 11, false, 1);
  EXPECT_EQ(Param(f, 1), 11u);
  EXPECT_EQ(Selection(f), 2);
  EXPECT_EQ(Param(f, 2), 1u);
  EXPECT_TRUE(Selections().empty());
  // An invalid row reads as -1.
  CtlListItem item = {};
  item.fieldMask = FIELD_PARAM;
  item.index = 9;
  FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &item, nullptr);
  EXPECT_EQ(item.index, u32(-1));
}

TEST_F(CtlListTest, ScrollBarPagesMoveByVisibleRowsPlusAndMinusOne) {
  // Rows 3 high in 30: ten visible rows.
  u32 f = MakeList(40);
  Redraw();
  FrameSendMessage(f, CTL_LIST_MSG_SET_TOP, FrameMsgValue(20), nullptr);
  Redraw();
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 20u);
  FromBar(f, CTL_SCROLL_NOTIFY_PAGE_DEC);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 9u);
  Redraw();
  FromBar(f, CTL_SCROLL_NOTIFY_PAGE_INC);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 18u);
  Redraw();
  FromBar(f, CTL_SCROLL_NOTIFY_STEP_INC);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 19u);
  FromBar(f, CTL_SCROLL_NOTIFY_POS, 35);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 30u);  // clamped to count - page rows
  FromBar(f, CTL_SCROLL_NOTIFY_STEP_DEC);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 29u);
  // The wheel: a positive step scrolls up.
  FrameMouseMsg wheel = {120, 0, 5, 5, 1, 0, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_WHEEL, &wheel, nullptr);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 28u);
  // A selection below the page brings it into view.
  Redraw();
  FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(39), nullptr);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_TOP), 30u);
  s32 range[2] = {0, 0};
  CtlScrollGetRange(range, FrameGetChild(f, 0));
  EXPECT_EQ(range[1], 39);
}

TEST_F(CtlListTest, TheHeaderRowIsNeverSelectedFoundOrDeleted) {
  FilesStillToCome();
  const std::u16string names[2] = {Coded(1), Coded(2)};
  CtlListItem header[2] = {};
  for (u32 c = 0; c < 2; ++c) {
    header[c].fieldMask = FIELD_TEXT | FIELD_PARAM;
    header[c].text = const_cast<char16_t*>(names[c].c_str());
    header[c].param = 7;
  }
  const float widths[1] = {0.5f};
  CtlListCreate create = {2, widths, header};
  u32 f = FrameCreate(parent, CTL_LIST_STYLE_HEADER, 1, &CtlListProc, &create, nullptr);
  Place(f, 0, 0, 100, 40);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_COUNT), 1u);
  CtlListItem row[2] = {};
  row[0].fieldMask = row[1].fieldMask = FIELD_PARAM;
  row[0].param = row[1].param = 7;
  FrameSendMessage(f, CTL_LIST_MSG_INSERT, row, nullptr);
  // Read while decoding: an empty text.
  char16_t buffer[16] = {u'x'};
  CtlListItem read = {};
  read.fieldMask = FIELD_TEXT | FIELD_FLAGS;
  read.index = 0;
  read.textChars = 16;
  read.text = buffer;
  FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &read, nullptr);
  EXPECT_EQ(std::u16string(buffer), u"");
  EXPECT_EQ(read.flags, CTL_LIST_ITEM_UNSELECTABLE);
  Finish();
  read.column = 1;
  FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &read, nullptr);
  EXPECT_EQ(std::u16string(buffer), u"Bye");
  read.textChars = 3;
  FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &read, nullptr);
  EXPECT_EQ(std::u16string(buffer), u"By");
  // Find skips the header although its param matches.
  CtlListItem find = {};
  find.fieldMask = FIELD_PARAM;
  find.param = 7;
  FrameSendMessage(f, CTL_LIST_MSG_FIND, &find, nullptr);
  EXPECT_EQ(find.index, 1u);
  // A text is found once decoded, by its coded form.
  find.fieldMask = FIELD_TEXT;
  find.text = const_cast<char16_t*>(names[0].c_str());
  FrameSendMessage(f, CTL_LIST_MSG_FIND, &find, nullptr);
  EXPECT_EQ(find.index, u32(-1));
  // Up from row 1 keeps row 1: the header cannot be selected.
  FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  Key(f, 31);
  EXPECT_EQ(Selection(f), 1);
  FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(0), nullptr);
  EXPECT_EQ(Selection(f), -1);
  EXPECT_ASSERT(FrameSendMessage(f, CTL_LIST_MSG_DELETE, FrameMsgValue(0), nullptr),
                "msg->index < m_rowArray.Count()");
  FrameSendMessage(f, CTL_LIST_MSG_CLEAR, nullptr, nullptr);
  EXPECT_EQ(Word(f, CTL_LIST_MSG_GET_COUNT), 1u);
}

TEST_F(CtlListTest, WritesAndReadsStayWithinTheStoredCounts) {
  u32 f = MakeList(0);
  const u32 images[3] = {4, 5, 6};
  const u8 data[4] = {1, 2, 3, 4};
  CtlListItem item = {};
  item.fieldMask = FIELD_IMAGES | FIELD_DATA;
  item.imageCount = 3;
  item.images = images;
  item.dataBytes = 4;
  item.data = data;
  FrameSendMessage(f, CTL_LIST_MSG_INSERT, &item, nullptr);
  u32 outImages[8] = {};
  u8 outData[8] = {};
  CtlListItem read = {};
  read.fieldMask = FIELD_IMAGES | FIELD_DATA;
  read.imageCount = 8;
  read.images = outImages;
  read.dataBytes = 8;
  read.data = outData;
  FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &read, nullptr);
  EXPECT_EQ(read.imageCount, 3u);
  EXPECT_EQ(read.dataBytes, 4u);
  EXPECT_EQ(outImages[2], 6u);
  EXPECT_EQ(outData[3], 4u);
  // A write overwrites the first indices; a larger one is refused.
  const u32 two[2] = {9, 8};
  CtlListItem write = {};
  write.fieldMask = FIELD_IMAGES;
  write.imageCount = 2;
  write.images = two;
  FrameSendMessage(f, CTL_LIST_MSG_SET_ITEM, &write, nullptr);
  const u32 four[4] = {1, 1, 1, 1};
  write.imageCount = 4;
  write.images = four;
  EXPECT_ASSERT(FrameSendMessage(f, CTL_LIST_MSG_SET_ITEM, &write, nullptr),
                "imageCount <= item->imageCount");
  read.imageCount = 8;
  FrameSendMessage(f, CTL_LIST_MSG_GET_ITEM, &read, nullptr);
  EXPECT_EQ(read.imageCount, 3u);
  EXPECT_EQ((std::vector<u32>(outImages, outImages + 3)), (std::vector<u32>{9, 8, 6}));
  // Finding by the first image indices.
  CtlListItem find = {};
  find.fieldMask = FIELD_IMAGES;
  find.imageCount = 2;
  find.images = two;
  FrameSendMessage(f, CTL_LIST_MSG_FIND, &find, nullptr);
  EXPECT_EQ(find.index, 0u);
  CtlListItem bad = {};
  bad.fieldMask = FIELD_IMAGES;
  bad.imageCount = 2;
  EXPECT_ASSERT(FrameSendMessage(f, CTL_LIST_MSG_INSERT, &bad, nullptr), "!imageCount || images");
}

TEST_F(CtlListTest, AMovedRowKeepsTheSelection) {
  struct Case {
    u32 src, dst;
    s32 selected, expected;
  };
  const Case cases[] = {
      {3, 1, 3, 1}, {3, 1, 1, 2}, {3, 1, 0, 0}, {1, 3, 1, 3}, {1, 3, 3, 2}, {1, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << " -> " << c.dst << " selected " << c.selected);
    u32 f = MakeList(5);
    FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(u32(c.selected)), nullptr);
    const u32 move[2] = {c.src, c.dst};
    FrameSendMessage(f, CTL_LIST_MSG_MOVE, const_cast<u32*>(move), nullptr);
    EXPECT_EQ(Selection(f), c.expected);
    EXPECT_EQ(Param(f, c.dst), c.src);
    EXPECT_TRUE(Selections().empty());
    FrameDestroy(f);
  }
}

TEST_F(CtlListTest, PressesSelectAndHoverEntersAndLeavesItems) {
  u32 f = MakeList(3, 0b010);
  // Rows from the top: row 0 at y 27..30, row 1 at 24..27, row 2 at 21..24.
  CtlListHit hit = {10, 25, 9, 9};
  FrameSendMessage(f, CTL_LIST_MSG_HIT_TEST, &hit, nullptr);
  EXPECT_EQ(hit.row, 1);
  EXPECT_EQ(hit.column, 0);
  FrameMouseMsg press = {0, 0, 10, 22, 1, FRAME_MOUSE_LEFT, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  EXPECT_EQ(Selection(f), 2);
  ASSERT_EQ(NotifyLog().size(), 2u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_LIST_NOTIFY_SELECTION);
  EXPECT_EQ(NotifyLog()[1].notifyId, CTL_LIST_NOTIFY_PRESS);
  // An unselectable row ignores the press.
  NotifyLog().clear();
  press.y = 25;
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  EXPECT_TRUE(NotifyLog().empty());
  press.y = 28;
  press.doubleClick = 1;
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  ASSERT_EQ(NotifyLog().size(), 2u);
  EXPECT_EQ(NotifyLog()[1].notifyId, CTL_LIST_NOTIFY_DOUBLE_CLICK);
  NotifyLog().clear();
  FrameMouseMsg move = {0, 0, 10, 28, 1, 0, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_MOVE, &move, nullptr);
  move.y = 22;
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_MOVE, &move, nullptr);
  move.over = 0;
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_OVER, &move, nullptr);
  std::vector<u32> ids;
  for (const Notified& n : NotifyLog())
    ids.push_back(n.notifyId);
  EXPECT_EQ(ids, (std::vector<u32>{18, 19, 18, 19}));
}

// The golden picture's texts come from string files of the text engine,
// set up beside the drawing device.
class CtlListGoldenTest : public CtlGoldenTest {
 protected:
  struct Texts : TextTest::CTextTest {
    void TestBody() override {}
    void Start() {
      SetUp();
      m_context->notInteractive = 0;
      UseLanguage(0);
      Put(0, {{1, {u"Name"}}, {2, {u"Lv"}}, {3, {u"Ada"}}, {4, {u"Brann"}}, {5, {u"Cole"}},
              {6, {u"Dara"}}, {7, {u"12"}}, {8, {u"7"}}, {9, {u"20"}}, {10, {u"3"}}});
    }
    void Finish() {
      for (int i = 0; i < 4; ++i)
        Settle(200);
    }
    void Stop() { TearDown(); }
  };
  static std::u16string Coded(u32 stringId) { return TextEncode(stringId); }
};

TEST_F(CtlListGoldenTest, AListWithHeaderSelectionAndImages) {
  if (IsSkipped())
    return;
  Texts texts;
  texts.Start();
  const std::u16string header[2] = {Coded(1), Coded(2)};
  CtlListItem headerItems[2] = {};
  for (u32 c = 0; c < 2; ++c) {
    headerItems[c].fieldMask = FIELD_TEXT;
    headerItems[c].text = const_cast<char16_t*>(header[c].c_str());
  }
  const float widths[1] = {0.7f};
  CtlListCreate create = {2, widths, headerItems};
  u32 f = FrameCreate(desk, CTL_LIST_STYLE_HEADER, 1, &CtlListProc, &create, nullptr);
  FrameAddClass(f, &TestSkinProc, 0);
  Place(f, 4, 4, 140, 88);
  // One image-list cell: a red square.
  HFrameImageList images = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{8, 8});
  const u32 cell = FrameImageListAllocIndex(images);
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{8, 8}, 1, nullptr);
  std::fill_n(reinterpret_cast<u32*>(bits[0]), 64, 0xFFE02020u);
  HGrTexture red = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{8, 8}, 1, 0);
  GrImageFree(bits);
  FrameImageListBlitRect(images, cell, red, Coord2u{0, 0}, 0, 0);
  HandleClose(red);
  FrameSendMessage(f, CTL_LIST_MSG_SET_IMAGES, images, nullptr);
  HandleClose(images);
  for (u32 r = 0; r < 4; ++r) {
    const std::u16string name = Coded(3 + r);
    const std::u16string level = Coded(7 + r);
    CtlListItem row[2] = {};
    row[0].fieldMask = FIELD_TEXT | FIELD_IMAGES | FIELD_FLAGS;
    row[0].text = const_cast<char16_t*>(name.c_str());
    row[0].imageCount = r % 2 ? 1 : 0;
    row[0].images = &cell;
    row[0].flags = r == 3 ? CTL_LIST_ITEM_UNSELECTABLE : 0;
    row[1].fieldMask = FIELD_TEXT | (r == 2 ? FIELD_COLOR : 0);
    row[1].text = const_cast<char16_t*>(level.c_str());
    row[1].color = 0xFFFFC040;
    FrameSendMessage(f, CTL_LIST_MSG_INSERT, row, nullptr);
  }
  FrameSendMessage(f, CTL_LIST_MSG_SELECT, FrameMsgValue(2), nullptr);
  texts.Finish();
  ExpectPicture("list_header_selection_images");
  FrameDestroy(f);
  texts.Stop();
}

}  // namespace
