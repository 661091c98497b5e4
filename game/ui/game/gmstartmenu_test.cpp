// The start menu: which items the map and the player's role offer, keys
// shared by two items, where a dropped icon anchors and what its preference
// keeps; on the frame system with the content's words, art and forms the
// menu itself (sliding to a row, releasing on a separator, the rows an
// observer gets) and its picture, open upward in the lower right
// (testdata/start_menu.png; QV_GPU_WRITE_GOLDEN=1 rewrites it).
#include "game/ui/game/gmstartmenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/framepriv.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/party/cli/partyint.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "base/rtl/propctx.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uipreftest_util.h"

namespace gmstartmenu_test {

constexpr u32 OBSERVER = 1u << 4;

struct MissionScope {
  MissionScope(u32 mapKind, u32 playerFlags) {
    IMissionGetState()->mapKind = mapKind;
    IMissionGetState()->playerFlags = playerFlags;
  }
  ~MissionScope() {
    IMissionGetState()->mapKind = MISSION_MAPS;
    IMissionGetState()->playerFlags = 0;
  }
};

TEST(GmStartMenuItems, ShownAndUsableByMapAndRole) {
  struct Case {
    const char* what;
    u32 mapKind, playerFlags;
    std::vector<u32> shown, hidden, grey;
  };
  const Case cases[] = {
      {"outpost", 0, 0, {0, 1, 2, 3, 7, 10, 14, 15}, {11, 13}, {}},
      {"game map", 1, 0, {13, 10}, {14, 11}, {10}},
      {"observer in a game map", 1, OBSERVER, {11, 13, 0, 1, 2, 7, 15}, {10, 14},
       {0, 1, 2, 7, 15}},
  };
  for (const Case& c : cases) {
    MissionScope scope(c.mapKind, c.playerFlags);
    for (u32 item : c.shown)
      EXPECT_TRUE(GmStartMenuIsItemShown(item)) << c.what << " item " << item;
    for (u32 item : c.hidden)
      EXPECT_FALSE(GmStartMenuIsItemShown(item)) << c.what << " item " << item;
    for (u32 item : c.grey) {
      EXPECT_FALSE(GmStartMenuIsItemUsable(item)) << c.what << " item " << item;
      EXPECT_FALSE(GmStartMenuIsItemAvailable(item)) << c.what << " item " << item;
    }
    for (u32 item : {3u, 4u, 5u, 6u, 8u, 12u})
      EXPECT_TRUE(GmStartMenuIsItemAvailable(item)) << c.what << " item " << item;
  }
  EXPECT_FALSE(GmStartMenuIsItemShown(START_MENU_ITEMS));
  EXPECT_FALSE(GmStartMenuIsItemAvailable(START_MENU_ITEMS));
}

TEST(GmStartMenuItems, PartySearchNeedsAParty) {
  MissionScope scope(0, 0);
  EXPECT_TRUE(GmStartMenuIsItemShown(14));
  EXPECT_TRUE(GmStartMenuIsItemUsable(14));
  EXPECT_FALSE(GmStartMenuIsItemAvailable(14)) << "no party";
  PartyRec party{};
  party.partyId = 5;
  IPartyState()->own = &party;
  EXPECT_TRUE(GmStartMenuIsItemAvailable(14));
  IPartyState()->own = nullptr;
}

TEST(GmStartMenuItems, SharedKeysYieldTheirItemsInTurn) {
  struct Case {
    u32 keyAction;
    std::vector<u32> items;
  };
  const Case cases[] = {{191, {13, 14}}, {194, {10, 11}}, {135, {3}}, {999, {}}};
  for (const Case& c : cases) {
    std::vector<u32> got;
    u32 index = 0;
    for (u32 item; (item = GmStartMenuFindItemByKey(c.keyAction, &index)) < START_MENU_ITEMS;)
      got.push_back(item);
    EXPECT_EQ(got, c.items) << c.keyAction;
  }
}

TEST(GmStartMenuItems, MenuOrderListsEveryItemOnce) {
  std::vector<u32> count(START_MENU_ITEMS + 1, 0);
  for (u32 i = 0; i < GM_START_MENU_ORDER_ROWS; ++i)
    ++count[GmStartMenuOrder()[i]];
  for (u32 item = 0; item < START_MENU_ITEMS; ++item)
    EXPECT_EQ(count[item], 1u) << item;
  EXPECT_EQ(count[GM_START_MENU_SEPARATOR], 3u);
}

TEST(GmStartMenuItems, DroppedIconsAnchorToTheNearestEdge) {
  struct Case {
    float x, y;
    u32 anchors;
  };
  const float dims[2] = {1000, 600};
  const Case cases[] = {
      {10, 10, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM},
      {960, 560, FRAME_PLACE_RIGHT | FRAME_PLACE_TOP},
      {488, 288, 0},                                     // the centre, on both axes
      {488, 0, FRAME_PLACE_BOTTOM},                      // centred across, on the floor
      {0, 288, FRAME_PLACE_LEFT},
      {488 - 250, 10, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM},  // near beats centre at a tie
  };
  for (const Case& c : cases) {
    const float pos[2] = {c.x, c.y};
    EXPECT_EQ(GmStartMenuChooseAnchors(pos, dims), c.anchors) << c.x << ", " << c.y;
  }
}

// ---- on the frame system with the content ---------------------------------------

std::vector<std::pair<u32, u32>>& Notes() {
  static std::vector<std::pair<u32, u32>> s_notes;
  return s_notes;
}

// The start button's notifications (the frame system's own, below 6, left
// out).
u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY)
    if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && n->notifyId >= 6)
      Notes().push_back({n->notifyId, n->value});
  return FrameCallBaseProc(hdr, msg, param);
}

class StartMenuFrameTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    Notes().clear();
    IMissionGetState()->mapKind = 0;
    IMissionGetState()->playerFlags = 0;
    float screen[2];
    FrameGetScreenDims(screen);
    parent = FrameCreate(root, 0, 301, &ParentProc, nullptr, nullptr);
    const float pos[2] = {0, 0};
    FrameSetRect(parent, pos, screen);
  }
  void TearDown() override {
    if (parent && FrameIsValid(parent))
      FrameDestroy(parent);
    IMissionGetState()->mapKind = MISSION_MAPS;
    IMissionGetState()->playerFlags = 0;
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  static void Mouse(u32 frame, u32 msgId, float x, float y, u32 held = 0) {
    FrameMouseMsg m = {};
    m.x = x;
    m.y = y;
    m.over = 1;
    m.buttonState = held;
    IFrame::Send(IFrame::FromId(frame), msgId, &m, nullptr);
  }
  // The start button in the lower right corner, its menu opened by a press.
  u32 OpenInTheLowerRight() {
    float screen[2];
    FrameGetScreenDims(screen);
    button = FrameCreate(parent, 0x20, 110, &GmStartMenuButtonProc, nullptr, nullptr);
    const float pos[2] = {screen[0] - 84 - 40, 30}, size[2] = {84, 21};
    FrameSetRect(button, pos, size);
    Settle();
    Mouse(button, FRAME_MSG_MOUSE_DOWN, 10, 10);
    Settle();
    return FrameGetChild(button, GM_START_MENU_CHILD_MENU);
  }
  // The centre of a menu child in the button's coordinates.
  void CentreOf(u32 child, float out[2]) const {
    float rect[4];
    FrameGetRect(rect, child);
    const float centre[2] = {(rect[2] - rect[0]) / 2, (rect[3] - rect[1]) / 2};
    FrameConvertPoint(out, child, centre, button);
  }
  u32 parent = 0;
  u32 button = 0;
};

TEST_F(StartMenuFrameTest, OpensUpwardInTheLowerRight) {
  if (IsSkipped())
    return;
  const u32 menu = OpenInTheLowerRight();
  ASSERT_NE(menu, 0u);
  float menuRect[4], buttonRect[4];
  FrameGetRect(menuRect, menu);
  FrameGetRect(buttonRect, button);
  EXPECT_GT(menuRect[3], buttonRect[3]) << "above the button";
  EXPECT_NEAR(menuRect[1], buttonRect[3] - 15, 0.5f) << "its bottom 15 below the button's top";
  EXPECT_NEAR(menuRect[2], buttonRect[2], 0.5f) << "right-aligned";
  float borders[4];
  FrameGetBorderMetrics(borders, menu);
  EXPECT_EQ(borders[0], 10.0f) << "left and right swapped";
  EXPECT_EQ(borders[1], 24.0f) << "top and bottom swapped";
  // An outpost's rows: item 14, not 13.
  EXPECT_NE(FrameGetChild(menu, 14), 0u);
  EXPECT_EQ(FrameGetChild(menu, 13), 0u);
  ExpectFrame(menu, "start_menu");
}

// A button near the top of the screen with little room above: the menu
// still opens upward from it but stays on the screen.
TEST_F(StartMenuFrameTest, ATallMenuStaysOnTheScreen) {
  if (IsSkipped())
    return;
  float screen[2];
  FrameGetScreenDims(screen);
  button = FrameCreate(parent, 0x20, 110, &GmStartMenuButtonProc, nullptr, nullptr);
  const float pos[2] = {screen[0] - 124, screen[1] / 2 - 10}, size[2] = {84, 21};
  FrameSetRect(button, pos, size);
  Settle();
  Mouse(button, FRAME_MSG_MOUSE_DOWN, 10, 10);
  Settle();
  const u32 menu = FrameGetChild(button, GM_START_MENU_CHILD_MENU);
  ASSERT_NE(menu, 0u);
  float rect[4];
  FrameGetRect(rect, menu);
  ASSERT_GT(rect[3] - rect[1], screen[1] / 2) << "taller than the room above";
  EXPECT_LE(rect[3], screen[1] + 0.5f);
  EXPECT_GE(rect[1], -0.5f);
}

TEST_F(StartMenuFrameTest, SlidingToARowAndReleasingChoosesIt) {
  if (IsSkipped())
    return;
  const u32 menu = OpenInTheLowerRight();
  ASSERT_NE(menu, 0u);
  const u32 row = FrameGetChild(menu, 4);
  ASSERT_NE(row, 0u);
  float at[2];
  CentreOf(row, at);
  Mouse(button, FRAME_MSG_MOUSE_MOVE, at[0], at[1], FRAME_MOUSE_LEFT);
  Mouse(button, FRAME_MSG_CLICK, at[0], at[1]);
  EXPECT_EQ(Notes(), (std::vector<std::pair<u32, u32>>{{GM_START_MENU_NOTIFY_CHOSEN, 4}}));
  EXPECT_EQ(FrameGetChild(button, GM_START_MENU_CHILD_MENU), 0u) << "closed";
}

TEST_F(StartMenuFrameTest, ReleasingOnASeparatorChoosesNothing) {
  if (IsSkipped())
    return;
  const u32 menu = OpenInTheLowerRight();
  ASSERT_NE(menu, 0u);
  const u32 line = FrameGetChild(menu, GM_START_MENU_CHILD_SEPARATOR + 1);
  ASSERT_NE(line, 0u);
  float at[2];
  CentreOf(line, at);
  Mouse(button, FRAME_MSG_MOUSE_MOVE, at[0], at[1], FRAME_MOUSE_LEFT);
  Mouse(button, FRAME_MSG_CLICK, at[0], at[1]);
  EXPECT_TRUE(Notes().empty());
  EXPECT_NE(FrameGetChild(button, GM_START_MENU_CHILD_MENU), 0u) << "still open";
}

TEST_F(StartMenuFrameTest, AnObserversGreyRowIsNotChosen) {
  if (IsSkipped())
    return;
  IMissionGetState()->mapKind = 1;
  IMissionGetState()->playerFlags = OBSERVER;
  const u32 menu = OpenInTheLowerRight();
  ASSERT_NE(menu, 0u);
  EXPECT_NE(FrameGetChild(menu, 11), 0u);
  EXPECT_EQ(FrameGetChild(menu, 10), 0u);
  const u32 row = FrameGetChild(menu, 7);
  ASSERT_NE(row, 0u);
  float at[2];
  CentreOf(row, at);
  Mouse(button, FRAME_MSG_MOUSE_MOVE, at[0], at[1], FRAME_MOUSE_LEFT);
  Mouse(button, FRAME_MSG_CLICK, at[0], at[1]);
  EXPECT_TRUE(Notes().empty()) << "item 7 is grey for an observer";
  EXPECT_NE(FrameGetChild(button, GM_START_MENU_CHILD_MENU), 0u);
}

// The preference store in its event context and the frame system.
class StartMenuIconTest : public uipreftest::PrefScreenTest {
 protected:
  void SetUp() override {
    PrefScreenTest::SetUp();
    FrameLayoutPass();
  }
};

TEST_F(StartMenuIconTest, IconsKeepTheirPlacementInTheirPreference) {
  const u32 item = 4, pref = GmStartMenuItemTable()[item].windowPref;
  GmStartMenuRemoveIcon(item, parent, 118);
  EXPECT_FALSE(GmStartMenuIsItemWindowShown(item)) << "removed";
  PrefWindow record = {};
  PrefGetWindow(pref, &record);
  EXPECT_EQ(record.flags, 3u);
  EXPECT_EQ(record.left, 0.0f);
  const float screen[2] = {1024, 768};
  // Dropped near the right edge: anchored to it.
  const float pos[2] = {screen[0] - 30, screen[1] / 2 + 100};
  const u32 icon = GmStartMenuCreateItemButton(item, parent, 118, pos);
  ASSERT_NE(icon, 0u);
  EXPECT_TRUE(GmStartMenuIsItemWindowShown(item));
  PrefGetWindow(pref, &record);
  EXPECT_TRUE(record.flags & PREF_WINDOW_FLAG_RIGHT);
  EXPECT_FALSE(record.flags & PREF_WINDOW_FLAG_LEFT);
  EXPECT_TRUE(record.flags & PREF_WINDOW_FLAG_VISIBLE);
  FrameLayoutPass();
  float before[4];
  FrameGetRect(before, icon);
  // Made again from the preference: the same place.
  const u32 again = GmStartMenuCreateItem(item, parent, 118);
  ASSERT_NE(again, 0u);
  FrameLayoutPass();
  float after[4];
  FrameGetRect(after, again);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(after[i], before[i], 0.5f) << i;
  EXPECT_NEAR(after[0], pos[0], 0.5f);
  EXPECT_NEAR(after[1], pos[1], 0.5f);
}

}  // namespace gmstartmenu_test
