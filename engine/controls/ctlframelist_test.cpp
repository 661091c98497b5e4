// Frame lists: adding in sort order, the stable merge sort, layout and
// measure, queries, and the selecting list with selectable-text items.
#include "engine/controls/ctlframelist.h"

#include <map>
#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextsel.h"

namespace {

using namespace ctltest;

// Sort keys by item code (0 for codes without one); comparisons counted.
std::map<u32, int>& Keys() {
  static std::map<u32, int> s_keys;
  return s_keys;
}
u32& Comparisons() {
  static u32 s_count = 0;
  return s_count;
}
u32 ByKey(u32 a, u32 b) {
  ++Comparisons();
  return Keys()[FrameGetChildId(a)] > Keys()[FrameGetChildId(b)] ? 1 : 0;
}
u32 Never(u32, u32) {
  return 0;
}

class CtlFrameListTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    Keys().clear();
    AnswerMeasures();
  }
  u32 MakeList(FrameProc proc = &CtlFrameListProc, u32 styles = 0) {
    u32 f = FrameCreate(parent, styles, 1, proc, nullptr, nullptr);
    Place(f, 0, 0, 100, 100);
    return f;
  }
  std::vector<u32> Codes(u32 list) {
    std::vector<u32> codes;
    u32 code = 0, frame = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      codes.push_back(code);
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, code, &frame, &code);
    }
    return codes;
  }
};

TEST_F(CtlFrameListTest, NewItemsGoToTheirPlace) {
  u32 list = MakeList();
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&ByKey), nullptr);
  struct Step {
    u32 code;
    int key;
    std::vector<u32> order;
    u32 comparisons;
  };
  const Step steps[] = {
      {1, 5, {1}, 0},
      {2, 9, {1, 2}, 2},
      {3, 1, {3, 1, 2}, 1},  // before the first: one comparison
      {4, 7, {3, 1, 4, 2}, 3},
      {5, 7, {3, 1, 4, 5, 2}, 3},  // equal keys keep the order they came in
  };
  for (const Step& s : steps) {
    Keys()[s.code] = s.key;
    Comparisons() = 0;
    CtlFrameListAddItem(list, 0, s.code, &TestProc, nullptr);
    EXPECT_EQ(Codes(list), s.order) << s.code;
    EXPECT_EQ(Comparisons(), s.comparisons) << s.code;
  }
}

TEST_F(CtlFrameListTest, TheFullSortIsStable) {
  u32 list = MakeList();
  const int keys[] = {1, 0, 1, 0, 2, 0};
  for (u32 i = 0; i < 6; ++i) {
    Keys()[i + 1] = keys[i];
    CtlFrameListAddItem(list, 0, i + 1, &TestProc, nullptr);
  }
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&Never), nullptr);
  EXPECT_EQ(Codes(list), (std::vector<u32>{1, 2, 3, 4, 5, 6}));
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&ByKey), nullptr);
  EXPECT_EQ(Codes(list), (std::vector<u32>{2, 4, 6, 1, 3, 5}));
  // One item re-sorted after its key changed.
  Keys()[6] = 3;
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(6), nullptr);
  EXPECT_EQ(Codes(list), (std::vector<u32>{2, 4, 1, 3, 5, 6}));
}

TEST_F(CtlFrameListTest, ItemsStackFromTheTopAndHiddenOnesLeaveRoom) {
  u32 list = MakeList();
  u32 items[3];
  for (u32 i = 0; i < 3; ++i) {
    items[i] = CtlFrameListAddItem(list, 0, i + 1, &TestProc, nullptr);
    MeasuredSizes()[items[i]] = {30, 10};
  }
  Redraw();
  EXPECT_EQ(Rect(items[2]), (std::vector<float>{0, 70, 100, 80}));
  CtlFrameListShowItem(list, 2, false);
  Redraw();
  EXPECT_EQ(Rect(items[2]), (std::vector<float>{0, 80, 100, 90}));
  float size[2];
  const float avail[2] = {60, 0};
  FrameMeasure(size, list, avail);
  EXPECT_EQ(size[0], 60);
  EXPECT_EQ(size[1], 20);
  u32 empty = MakeList(&CtlFrameListProc, CTL_FRAMELIST_STYLE_FIT_WIDTH);
  FrameMeasure(size, empty, avail);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  u32 isEmpty = 0;
  FrameSendMessage(empty, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &isEmpty);
  EXPECT_EQ(isEmpty, 1u);
}

TEST_F(CtlFrameListTest, ItemsMoveAndAreFoundByCode) {
  u32 list = MakeList();
  for (u32 code = 1; code <= 4; ++code)
    CtlFrameListAddItem(list, 0, code, &TestProc, nullptr);
  CtlFrameListMoveItem(list, 4, CTL_FRAMELIST_FIRST, 0);
  CtlFrameListMoveItem(list, 1, CTL_FRAMELIST_AFTER, 3);
  EXPECT_EQ(Codes(list), (std::vector<u32>{4, 2, 3, 1}));
  CtlFrameListShowItem(list, 2, false);
  u32 frame = 0, code = 0;
  CtlFrameListGetRelativeShownItem(list, CTL_FRAMELIST_AFTER, 4, &frame, &code);
  EXPECT_EQ(code, 3u);
  CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, 1, &frame, &code);
  EXPECT_EQ(frame, 0u);
  EXPECT_EQ(code, 0u);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(3), nullptr);
  EXPECT_EQ(Codes(list), (std::vector<u32>{4, 2, 1}));
  EXPECT_ASSERT(FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(3), nullptr),
                "itemFrameId");
  EXPECT_ASSERT(CtlFrameListGetRelativeItem(list, 7, 0, &frame, &code),
                "No valid case for switch variable 'msg.relation'");
  CtlSendMsg70Void(list);
  EXPECT_TRUE(Codes(list).empty());
}

class CtlFrameListSelectTest : public CtlTextFixture {
 protected:
  u32 MakeList(u32 styles) {
    u32 f = FrameCreate(parent, styles, 1, &CtlFrameListSelectProc, nullptr, nullptr);
    Place(f, 0, 0, 100, 100);
    for (u32 code = 1; code <= 3; ++code)
      CtlFrameListAddItem(f, 0, code, &CtlTextSelectableProc, nullptr);
    return f;
  }
  static s32 Selected(u32 list) {
    u32 code = 0;
    return CtlFrameListGetSelection(list, &code) ? s32(code) : -1;
  }
  std::vector<std::pair<u32, u32>> ListNotes(u32 list) {
    std::vector<std::pair<u32, u32>> notes;
    for (const Notified& n : NotifyLog()) {
      if (n.frameId == list)
        notes.push_back({n.notifyId, n.value});
    }
    NotifyLog().clear();
    return notes;
  }
};

TEST_F(CtlFrameListSelectTest, APressSelectsAndActivatesTheItem) {
  u32 list = MakeList(0);
  EXPECT_EQ(Selected(list), -1);
  NotifyLog().clear();
  FrameMouseMsg m = {0, 0, 1, 1, 1, 1, 0};
  IFrame::Send(IFrame::FromId(CtlFrameListGetItemFrameId(list, 2)), FRAME_MSG_MOUSE_DOWN, &m,
               nullptr);
  EXPECT_EQ(Selected(list), 2);
  // Selected (8 with the code), then the item's activation passed on as 6.
  EXPECT_EQ(ListNotes(list), (std::vector<std::pair<u32, u32>>{{8, 2}, {6, 0}}));
  u32 selected = 0;
  FrameSendMessage(CtlFrameListGetItemFrameId(list, 2), CTL_TEXTSEL_MSG_GET_SELECTED, nullptr,
                   &selected);
  EXPECT_EQ(selected, 1u);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(3), nullptr);
  EXPECT_EQ(ListNotes(list), (std::vector<std::pair<u32, u32>>{{7, 2}, {8, 3}}));
}

TEST_F(CtlFrameListSelectTest, LosingTheSelectedItemMovesTheSelectionOn) {
  struct Case {
    const char* name;
    u32 styles;
    s32 afterDisable;  // item 2 selected, then disabled
    s32 afterRemove;   // then the selection's item removed
  };
  const Case cases[] = {
      {"deselects", 0, -1, -1},
      {"keeps a selection: the next shown, else the one before",
       CTL_FRAMELIST_STYLE_KEEP_SELECTION, 3, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 list = MakeList(t.styles);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(2), nullptr);
    FrameEnable(CtlFrameListGetItemFrameId(list, 2), false);
    EXPECT_EQ(Selected(list), t.afterDisable);
    if (t.afterDisable > 0)
      FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(u32(t.afterDisable)), nullptr);
    EXPECT_EQ(Selected(list), t.afterRemove);
    FrameDestroy(list);
  }
}

TEST_F(CtlFrameListSelectTest, TheFirstItemCanBeSelectedAtOnce) {
  u32 list = FrameCreate(parent, CTL_FRAMELIST_STYLE_SELECT_FIRST, 1, &CtlFrameListSelectProc,
                         nullptr, nullptr);
  CtlFrameListAddItem(list, 0, 5, &CtlTextSelectableProc, nullptr);
  CtlFrameListAddItem(list, 0, 6, &CtlTextSelectableProc, nullptr);
  EXPECT_EQ(Selected(list), 5);
  CtlFrameListShowItem(list, 6, false);
  EXPECT_ASSERT(FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(6), nullptr),
                "FrameIsShown(itemFrameId)");
  CtlSendMsg70Void(list);
  EXPECT_EQ(Selected(list), -1);
}

}  // namespace
