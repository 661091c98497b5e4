// The placement handle over a window: its hit codes, following the window,
// arrow keys and double clicks that store the placement at once; and the
// statistic control's value text and width.
#include "game/ui/controls/uictlplace.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictlstat.h"
#include "game/ui/uipreftest_util.h"
#include "game/uimsg/uimsg.h"

namespace {

using namespace ctltest;

u32 Send(u32 frame, u32 msgId, void* msg) {
  return IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
}

TEST(UiCtlPlaceHitTest, GripsBeforeTheRectangleAndNothingPastItsEdges) {
  struct Case {
    float x, y;
    u32 code;
  };
  // A handle of 100 x 60: grips are 8 x 8 squares centred on the corners
  // and the middles of the edges, reaching 4 units outside.
  const Case cases[] = {
      {1, 59, 4},     {99, 59, 5},  {99, 1, 6},    {1, 1, 7},      // corners, also inside
      {50, 59, 8},    {99, 30, 9},  {50, 1, 10},   {1, 30, 11},    // edge middles
      {30, 30, 12},   {0, 20, 12},  {20, 0, 12},                   // inside, on the near edges
      {100, 45, 0},   {70, 60, 0},                                 // on the far edges
      {103.9f, 30, 9}, {104, 30, 0}, {-4, 30, 11}, {-4.1f, 30, 0}, // grips reach outside
      {46, 63.9f, 8}, {45.9f, 63.9f, 0},
  };
  const float size[2] = {100, 60};
  for (const Case& c : cases) {
    const float point[2] = {c.x, c.y};
    EXPECT_EQ(UiCtlPlaceHitCode(point, size), c.code) << c.x << ", " << c.y;
  }
}

TEST(UiCtlPlaceHitTest, DragKeepsTheEdgeOppositeTheGrip) {
  struct Case {
    u32 grip;
    float x, y;
  };
  // Dragged to {10, 20} sized 50 x 30; the window measures 80 x 40 there.
  const Case cases[] = {
      {4, -20, 20}, {5, 10, 20},  {6, 10, 10}, {7, -20, 10},
      {8, 10, 20},  {9, 10, 10},  {10, 10, 10}, {11, -20, 10}, {12, 10, 10},
  };
  const float pos[2] = {10, 20}, size[2] = {50, 30}, measured[2] = {80, 40};
  for (const Case& c : cases) {
    float out[2];
    UiCtlPlaceDragPosition(out, c.grip, pos, size, measured);
    EXPECT_EQ(out[0], c.x) << c.grip;
    EXPECT_EQ(out[1], c.y) << c.grip;
  }
}

constexpr u32 WINDOW_CHILD = 5;
constexpr u32 WINDOW_PREF = 62;

// The event context with the preference store (the handle writes window
// preferences) and the frame system, over a screen of 400 x 300.
class UiCtlPlaceTest : public uipreftest::PrefScreenTest {
 protected:
  UiCtlPlaceTest() : PrefScreenTest(400, 300) {}
  void SetUp() override {
    PrefScreenTest::SetUp();
    window = FrameCreate(parent, 0, WINDOW_CHILD, &TestProc, nullptr, nullptr);
  }
  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  u32 MakeHandle() {
    UiCtlPlaceParams params = {WINDOW_CHILD, WINDOW_PREF};
    // Made hidden, shown while the customisation page is selected.
    const u32 handle = FrameCreate(parent, FRAME_STYLE_HIDDEN, 30, &UiCtlPlaceProc, &params, nullptr);
    u32 show = 1;
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_SHOW, &show, nullptr);
    FrameLayoutPass();
    return handle;
  }
  static void Geometry(u32 frame, float pos[2], float size[2]) {
    float parentDims[2];
    FrameGetGeometry(frame, pos, size, parentDims, nullptr);
  }
  u32 window = 0;
};

TEST_F(UiCtlPlaceTest, AWindowWithoutASizeLeavesTheHandleWaitingUntilItHasOne) {
  const u32 handle = MakeHandle();
  float pos[2], size[2];
  Geometry(handle, pos, size);
  EXPECT_EQ(size[0], 0);
  Place(window, 40, 50, 120, 60);
  FrameLayoutPass();
  FrameTickMsg tick = {0.016f, 0.016f};
  Send(handle, FRAME_MSG_TICK, &tick);
  FrameLayoutPass();
  Geometry(handle, pos, size);
  EXPECT_EQ(pos[0], 40);
  EXPECT_EQ(pos[1], 50);
  EXPECT_EQ(size[0], 120);
  EXPECT_EQ(size[1], 60);
}

TEST_F(UiCtlPlaceTest, EachArrowMovesTheFocusedWindowOneUnitAndStoresIt) {
  Place(window, 40, 50, 120, 60);
  FrameLayoutPass();
  const u32 handle = MakeHandle();
  FrameSetFocus(handle);
  const float unit = FrameGetUnitScale();
  struct Case {
    u32 key;
    float dx, dy;
  };
  const Case cases[] = {{30, 1, 0}, {31, 0, 1}, {29, -1, 0}, {28, 0, -1}, {28, 0, -1}};
  float x = 40, y = 50;
  for (const Case& c : cases) {
    const u32 record[3] = {c.key, 0, 0};
    IFrame::KeyDown(record);
    IFrame::KeyUp(record);
    FrameLayoutPass();
    x += c.dx * unit;
    y += c.dy * unit;
    float pos[2], size[2];
    Geometry(window, pos, size);
    EXPECT_FLOAT_EQ(pos[0], x) << c.key;
    EXPECT_FLOAT_EQ(pos[1], y) << c.key;
    // Stored at once: the record reads back as the window's placement.
    FramePlacement placement;
    FrameGetPosition(window, &placement);
    PrefWindow expected = {}, stored = {};
    PrefWindowFromFrame(WINDOW_PREF, placement, &expected);
    PrefGetWindow(WINDOW_PREF, &stored);
    EXPECT_TRUE(PrefWindowEqual(stored, expected)) << c.key;
  }
}

TEST_F(UiCtlPlaceTest, ArrowsReachOnlyTheFocusedHandle) {
  Place(window, 40, 50, 120, 60);
  FrameLayoutPass();
  MakeHandle();
  FrameSetFocus(parent);
  const u32 record[3] = {30, 0, 0};
  IFrame::KeyDown(record);
  IFrame::KeyUp(record);
  FrameLayoutPass();
  float pos[2], size[2];
  Geometry(window, pos, size);
  EXPECT_EQ(pos[0], 40);
}

TEST_F(UiCtlPlaceTest, ADoubleClickRevertsThePlacementButNotTheVisibility) {
  Place(window, 40, 50, 120, 60);
  FrameLayoutPass();
  PrefSetWindowVisible(WINDOW_PREF, true);
  PrefWindow opening = {};
  PrefGetWindow(WINDOW_PREF, &opening);
  const u32 handle = MakeHandle();
  FrameSetFocus(handle);
  const u32 right[3] = {30, 0, 0};
  IFrame::KeyDown(right);
  IFrame::KeyUp(right);
  PrefSetWindowVisible(WINDOW_PREF, false);
  FrameNcZoneMsg zone = {1, 0, 12, 12};
  Send(handle, FRAME_MSG_NC_ZONE, &zone);
  PrefWindow now = {};
  PrefGetWindow(WINDOW_PREF, &now);
  EXPECT_FALSE(PrefIsWindowVisible(WINDOW_PREF)) << "hidden meanwhile, stays hidden";
  now.flags |= PREF_WINDOW_FLAG_VISIBLE;
  EXPECT_TRUE(PrefWindowEqual(now, opening));
}

TEST_F(UiCtlPlaceTest, TheEndOfCustomisationRemovesTheHandleAndShowFollowsThePage) {
  Place(window, 40, 50, 120, 60);
  FrameLayoutPass();
  const u32 handle = MakeHandle();
  u32 hide = 0, show = 1;
  FrameBroadcastMessage(UI_MSG_CUSTOMIZE_SHOW, &hide, nullptr);
  EXPECT_FALSE(FrameIsShown(handle));
  FrameBroadcastMessage(UI_MSG_CUSTOMIZE_SHOW, &show, nullptr);
  EXPECT_TRUE(FrameIsShown(handle));
  FrameBroadcastMessage(UI_MSG_CUSTOMIZE_END, nullptr, nullptr);
  EXPECT_FALSE(FrameIsValid(handle));
  EXPECT_TRUE(FrameIsValid(window));
}

class UiCtlStatTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override {
    return {{4, {u"%num1%"}}, {5, {u"-%num1%"}}};
  }
  std::u16string ValueText(u32 stat) {
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(stat, UI_STAT_CHILD_VALUE), CTLTEXT_MSG_GET_TEXT, nullptr, &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  }
};

TEST_F(UiCtlStatTest, ValueTextBySign) {
  struct Case {
    s32 value;
    u32 text;
    u32 number;
  };
  const Case cases[] = {{-7, UI_STAT_TEXT_NEGATIVE, 7}, {0, UI_STAT_TEXT_VALUE, 0},
                        {12, UI_STAT_TEXT_VALUE, 12}, {-2147483647 - 1, UI_STAT_TEXT_NEGATIVE, 0x80000000u}};
  const u32 stat = FrameCreate(parent, 0, 9, &UiCtlStatProc, nullptr, nullptr);
  for (const Case& c : cases) {
    FrameSendMessage(stat, UI_STAT_MSG_SET_VALUE, FrameMsgValue(u32(c.value)), nullptr);
    EXPECT_EQ(ValueText(stat), std::u16string(TextEncodeParams(c.text, 1u, c.number))) << c.value;
  }
}

TEST_F(UiCtlStatTest, TheValueIsNeverNarrowerThan23) {
  const u32 stat = FrameCreate(parent, 0, 9, &UiCtlStatProc, nullptr, nullptr);
  FrameSendMessage(stat, UI_STAT_MSG_SET_VALUE, FrameMsgValue(1), nullptr);
  Finish();
  const float avail[2] = {300, 100};
  float dims[2];
  FrameMeasure(dims, FrameGetChild(stat, UI_STAT_CHILD_VALUE), avail);
  EXPECT_GE(dims[0], UI_STAT_VALUE_MIN_WIDTH);
  float whole[2];
  FrameMeasure(whole, stat, avail);
  EXPECT_GE(whole[0], UI_STAT_VALUE_MIN_WIDTH + 5);
}

TEST_F(UiCtlStatTest, PlusButtonIsASmallGameButtonSixteenWider) {
  const u32 plus = FrameCreate(parent, 0, 10, &UiCtlPlusBtnProc, nullptr, nullptr);
  const u32 plain = FrameCreate(parent, UI_BTN_STYLE_SKIN, 11, &UiCtlBtnProc,
                                const_cast<char16_t*>(TextEncodeParams(8, 7u, u"+")), nullptr);
  FrameSetClassFlags(plain, &UiCtlBtnProc, UI_BTN_FLAG_SMALL, 0);
  ASSERT_TRUE(FrameHasClass(plus, &UiCtlBtnProc));
  EXPECT_TRUE(FrameTestStyles(plus, UI_BTN_STYLE_SKIN));
  Finish();
  const float avail[2] = {300, 100};
  float a[2], b[2];
  FrameMeasure(a, plus, avail);
  FrameMeasure(b, plain, avail);
  EXPECT_EQ(a[0], b[0] + UI_PLUS_BTN_EXTRA_WIDTH);
  EXPECT_EQ(a[1], b[1]);
}

TEST_F(UiCtlStatTest, TitleBandTakesTwentyUnitsOnTop) {
  const u32 window = FrameCreate(parent, 0, 12, &TestProc, nullptr, nullptr);
  FrameAddClass(window, &UiCtlTitleBandProc, 0);
  float borders[4];
  FrameGetBorderMetrics(borders, window);
  EXPECT_EQ(std::vector<float>(borders, borders + 4), (std::vector<float>{0, 0, 0, 20}));
}

}  // namespace
