// The drop list: items and selection, keys, type-ahead on the frame timer,
// choosing from the open list, sorting, and opening above the field at the
// screen's bottom.
#include "engine/controls/ctldroplist.h"

#include <string>
#include <vector>

#include "engine/controls/ctllist.h"
#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

constexpr u32 KEY_ESCAPE = 9;
constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_LEFT = 29;
constexpr u32 KEY_UP = 31;

class CtlDropListTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override {
    return {{1, {u"Apple"}}, {2, {u"Banana"}}, {3, {u"Blueberry"}}, {4, {u"Cherry"}}};
  }
  // A drop list at (x, y) with the four fruits in order.
  u32 Make(u32 styles = 0, float x = 10, float y = 200) {
    u32 f = FrameCreate(parent, styles, 1, &CtlDropListProc, nullptr, nullptr);
    Place(f, x, y, 120, 20);
    for (u32 id = 1; id <= 4; ++id)
      CtlDropListAddEntry(f, Coded(id).c_str(), id * 10);
    CtlSendMsg81(f, 0);
    Finish();
    Redraw();
    return f;
  }
  static void Key(u32 f, u32 key) {
    FrameKeyMsg k = {key, 0, 0};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_KEY_DOWN, &k, nullptr);
  }
  static s32 Selection(u32 f) { return s32(CtlReadMsg76(f)); }
  static std::u16string Text(u32 f, u32 index) {
    char16_t buffer[32] = {u'?'};
    CtlDropListGetItemText(f, index, 32, buffer);
    return buffer;
  }
  std::vector<u32> Notifies() {
    std::vector<u32> out;
    for (const Notified& n : NotifyLog())
      out.push_back(n.notifyId);
    NotifyLog().clear();
    return out;
  }
};

TEST_F(CtlDropListTest, ItemsFromTheCreateParameterAndAddedOnes) {
  std::u16string items = Coded(1) + u'\0' + Coded(2) + u'\0' + u'\0';
  u32 f = FrameCreate(parent, 0, 1, &CtlDropListProc, items.data(), nullptr);
  Finish();
  EXPECT_EQ(CtlReadMsg74(f), 2u);
  EXPECT_EQ(Selection(f), 0);
  EXPECT_EQ(Text(f, 1), u"Banana");
  EXPECT_EQ(CtlDropListGetItemData(f, 1), 0u);
  // Without items: no selection, and the first added item is not selected.
  u32 empty = FrameCreate(parent, 0, 2, &CtlDropListProc, nullptr, nullptr);
  EXPECT_EQ(Selection(empty), CTL_DROPLIST_INDEX_NULL);
  CtlDropListAddEntry(empty, Coded(3).c_str(), 7);
  CtlDropListAddDisabledEntry(empty, Coded(4).c_str(), 8);
  Finish();
  EXPECT_EQ(Selection(empty), CTL_DROPLIST_INDEX_NULL);
  EXPECT_EQ(Text(empty, 0), u"Blueberry");
  const u32 setData[2] = {u32(-1), 99};
  FrameSendMessage(empty, CTL_DROPLIST_MSG_SET_DATA, const_cast<u32*>(setData), nullptr);
  EXPECT_EQ(CtlDropListGetItemData(empty, 0), 7u);
  EXPECT_EQ(CtlDropListGetItemData(empty, 1), 99u);
  EXPECT_ASSERT(CtlDropListGetItemData(empty, 2), "msg->index < prop->items.Count()");
  // Message 81 with -1 selects the last item without a notification.
  NotifyLog().clear();
  CtlSendMsg81(empty, u32(-1));
  EXPECT_EQ(Selection(empty), 1);
  EXPECT_TRUE(Notifies().empty());
  // Clearing closes and forgets everything.
  CtlSendMsg79Void(empty);
  FrameSendMessage(empty, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
  EXPECT_EQ(CtlReadMsg74(empty), 0u);
  EXPECT_EQ(Selection(empty), CTL_DROPLIST_INDEX_NULL);
  EXPECT_FALSE(CtlDropListIsOpen(empty));
}

TEST_F(CtlDropListTest, ArrowKeysOpenAndMoveTheSelection) {
  struct Case {
    const char* name;
    bool open;
    s32 start;
    u32 key;
    s32 selection;
    bool openAfter;
    std::vector<u32> notifies;
  };
  const Case cases[] = {
      {"down opens a closed list", false, 1, KEY_DOWN, 1, true, {CTL_DROPLIST_NOTIFY_OPENED}},
      {"down moves in an open list", true, 1, KEY_DOWN, 2, true,
       {CTL_DROPLIST_NOTIFY_SELECTION}},
      {"down on the last keeps it", true, 3, KEY_DOWN, 3, true, {}},
      {"up on the first keeps it", true, 0, KEY_UP, 0, true, {}},
      {"left moves up", true, 2, KEY_LEFT, 1, true, {CTL_DROPLIST_NOTIFY_SELECTION}},
      {"up in a closed list does nothing", false, 2, KEY_UP, 2, false, {}},
      {"escape closes", true, 2, KEY_ESCAPE, 2, false, {CTL_DROPLIST_NOTIFY_CLOSED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 f = Make();
    CtlSendMsg81(f, u32(c.start));
    if (c.open)
      CtlSendMsg79Void(f);
    EXPECT_EQ(CtlDropListIsOpen(f), c.open);
    NotifyLog().clear();
    Key(f, c.key);
    EXPECT_EQ(Selection(f), c.selection);
    EXPECT_EQ(CtlDropListIsOpen(f), c.openAfter);
    EXPECT_EQ(Notifies(), c.notifies);
    FrameDestroy(f);
  }
}

TEST_F(CtlDropListTest, TypedLettersChooseAnItemUntilASecondPasses) {
  u32 f = Make(CTL_STYLE_TAB_STOP);
  CtlSendMsg79Void(f);
  ASSERT_TRUE(CtlDropListIsOpen(f));
  EXPECT_EQ(FrameGetFocus(), f);
  NotifyLog().clear();
  Key(f, 'B');
  EXPECT_EQ(Selection(f), 1);
  Key(f, 'L');
  EXPECT_EQ(Selection(f), 2);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_DROPLIST_NOTIFY_SELECTION, 1},
                                                {f, CTL_DROPLIST_NOTIFY_SELECTION, 2}}));
  // Within the second the letters add up: "BLA" matches nothing.
  FrameRunTimers(0.9f);
  Key(f, 'A');
  EXPECT_EQ(Selection(f), 2);
  // A second after the last letter a new search starts.
  FrameRunTimers(0.5f);
  Key(f, 'A');
  EXPECT_EQ(Selection(f), 2);
  FrameRunTimers(1.01f);
  Key(f, 'c');
  EXPECT_EQ(Selection(f), 3);
  // Without the tab-stop style letters are not taken.
  u32 plain = Make(0, 10, 150);
  CtlSendMsg79Void(plain);
  Key(plain, 'C');
  EXPECT_EQ(Selection(plain), 0);
}

TEST_F(CtlDropListTest, ChoosingARowOfTheOpenList) {
  u32 f = Make();
  FrameMouseMsg press = {0, 0, 5, 5, 1, 1, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  ASSERT_TRUE(CtlDropListIsOpen(f));
  EXPECT_EQ(Notifies(), std::vector<u32>{CTL_DROPLIST_NOTIFY_OPENED});
  // The list's activation of row 2 chooses it and closes the list.
  u32 list = FrameGetChild(f, CTL_DROPLIST_CHILD_LIST);
  CtlListPoint row = {2, 0, 0, 0};
  FrameSendMessage(list, CTL_LIST_MSG_ACTIVATE, &row, nullptr);
  EXPECT_EQ(Selection(f), 2);
  EXPECT_FALSE(CtlDropListIsOpen(f));
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_DROPLIST_NOTIFY_SELECTION, 2},
                                                {f, CTL_DROPLIST_NOTIFY_CLOSED, 0}}));
  NotifyLog().clear();
  // The row already chosen closes the list without notify 6.
  CtlSendMsg79Void(f);
  list = FrameGetChild(f, CTL_DROPLIST_CHILD_LIST);
  FrameSendMessage(list, CTL_LIST_MSG_ACTIVATE, &row, nullptr);
  EXPECT_EQ(Notifies(), std::vector<u32>{CTL_DROPLIST_NOTIFY_CLOSED});
  // The list shows the selection when it opens; a press on the field closes it.
  CtlSendMsg79Void(f);
  list = FrameGetChild(f, CTL_DROPLIST_CHILD_LIST);
  u32 selected = 0;
  FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected, 2u);
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  EXPECT_FALSE(CtlDropListIsOpen(f));
}

TEST_F(CtlDropListTest, ARowUnderThePointerIsChosenByTheRelease) {
  u32 f = Make();
  CtlSendMsg79Void(f);
  Redraw();
  const u32 list = FrameGetChild(f, CTL_DROPLIST_CHILD_LIST);
  ASSERT_NE(list, 0u);
  float listRect[4], field[4];
  FrameGetRect(listRect, list);
  FrameGetRect(field, f);
  // A point of row 3 in the list, in the drop list's coordinates.
  float y = -1;
  for (float ly = listRect[3] - listRect[1] - 1; ly > 0 && y < 0; --ly) {
    CtlListHit hit = {10, ly, -1, -1};
    FrameSendMessage(list, CTL_LIST_MSG_HIT_TEST, &hit, nullptr);
    if (hit.row == 3)
      y = ly + listRect[1] - field[1];
  }
  ASSERT_LT(y, 0);
  // Dragging over it with the button held marks it in the list only.
  NotifyLog().clear();
  FrameMouseMsg m = {0, 0, 10, y, 0, 1, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_MOVE, &m, nullptr);
  u32 marked = 0;
  FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, nullptr, &marked);
  EXPECT_EQ(marked, 3u);
  EXPECT_EQ(Selection(f), 0);
  EXPECT_TRUE(NotifyLog().empty());
  m.buttonState = 0;
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_CLICK, &m, nullptr);
  EXPECT_EQ(Selection(f), 3);
  EXPECT_FALSE(CtlDropListIsOpen(f));
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_DROPLIST_NOTIFY_SELECTION, 3},
                                                {f, CTL_DROPLIST_NOTIFY_CLOSED, 0}}));
}

TEST_F(CtlDropListTest, OpensAboveTheFieldAtTheScreensBottom) {
  struct Case {
    float y;
    bool above;
  };
  for (const Case c : {Case{200, false}, Case{0, true}}) {
    SCOPED_TRACE(c.y);
    u32 f = Make(0, 10, c.y);
    CtlSendMsg79Void(f);
    Redraw();
    u32 list = FrameGetChild(f, CTL_DROPLIST_CHILD_LIST);
    ASSERT_NE(list, 0u);
    float rect[4], field[4];
    FrameGetRect(rect, list);
    FrameGetRect(field, f);
    EXPECT_GT(rect[3] - rect[1], 40);
    if (c.above) {
      EXPECT_EQ(rect[1], field[3]);
    } else {
      EXPECT_EQ(rect[3], field[1]);
    }
    EXPECT_EQ(rect[0], field[0]);
    EXPECT_EQ(rect[2], field[2]);
    FrameDestroy(f);
  }
}

u32 Descending(const char16_t* a, u32, const char16_t* b, u32) {
  return std::u16string(a) < std::u16string(b);
}

TEST_F(CtlDropListTest, ASortFunctionOrdersTheItems) {
  u32 f = FrameCreate(parent, 0, 1, &CtlDropListProc, nullptr, nullptr);
  for (u32 id : {2u, 4u, 1u, 3u})
    CtlDropListAddEntry(f, Coded(id).c_str(), id);
  Finish();
  CtlSendMsg81(f, 1);
  CtlSendMsg82(f, CtlPtrValue(&Descending));
  const std::u16string order[4] = {u"Cherry", u"Blueberry", u"Banana", u"Apple"};
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(Text(f, i), order[i]);
  EXPECT_EQ(CtlDropListGetItemData(f, 0), 4u);
  // The selection index stays.
  EXPECT_EQ(Selection(f), 1);
  // Items that arrive later are sorted in as their texts come.
  CtlDropListAddEntry(f, Coded(1).c_str(), 5);
  Finish();
  EXPECT_EQ(Text(f, 3), u"Apple");
  EXPECT_EQ(Text(f, 4), u"Apple");
}

class CtlDropListGoldenTest : public CtlGoldenTest {
 protected:
  struct Texts : TextTest::CTextTest {
    void TestBody() override {}
    void Start() {
      SetUp();
      m_context->notInteractive = 0;
      UseLanguage(0);
      Put(0, {{1, {u"Low"}}, {2, {u"Medium"}}, {3, {u"High"}}});
    }
    void Finish() {
      for (int i = 0; i < 4; ++i)
        Settle(200);
    }
    void Stop() { TearDown(); }
  };
};

TEST_F(CtlDropListGoldenTest, AnOpenDropList) {
  if (IsSkipped())
    return;
  Texts texts;
  texts.Start();
  u32 f = FrameCreate(desk, 0, 1, &CtlDropListProc, nullptr, nullptr);
  Place(f, 4, 70, 100, 18);
  for (u32 id = 1; id <= 3; ++id)
    CtlDropListAddEntry(f, TextEncode(id), id);
  CtlSendMsg81(f, 1);
  CtlSendMsg79Void(f);
  texts.Finish();
  FrameLayoutPass();
  texts.Finish();
  ExpectPicture("droplist_open");
  FrameDestroy(f);
  texts.Stop();
}

}  // namespace
