// The options window: which pages each variant offers and opens on, the
// remembered page, the customisation broadcast, and the window's place in
// its preference.
#include "game/ui/dialog/dlgoptions.h"

#include "engine/controls/ctlpage.h"
#include "game/ui/dialog/dlgopttest_util.h"
#include "game/ui/uiapi.h"
#include "game/ui/uioptkeys.h"
#include "game/ui/uiroot.h"
#include "game/uimsg/uimsg.h"

namespace {

using namespace opttest;

class OptionsTest : public OptTest {
 protected:
  void SetUp() override {
    OptTest::SetUp();
    Listen(UI_MSG_CUSTOMIZE_SHOWN);
  }
  u32 Open(u32 styles) { return UiOptionsCreate(parent, 0, styles); }
  static u32 Pages(u32 window) { return FrameGetChild(window, UI_OPTIONS_CHILD_PAGES); }
  static s32 Current(u32 window) {
    s32 current = -1;
    FrameSendMessage(Pages(window), CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
    return current;
  }
  static bool TabEnabled(u32 window, u32 page) {
    u32 enabled = 0;
    FrameSendMessage(Pages(window), CTL_PAGE_MSG_TAB_ENABLED,
                     reinterpret_cast<void*>(unsigned_ptr(page)), &enabled);
    return enabled != 0;
  }
  std::vector<u32> CustomizeBroadcasts() const {
    std::vector<u32> values;
    for (const Broadcast& b : Broadcasts())
      if (b.id == UI_MSG_CUSTOMIZE_SHOWN)
        values.push_back(b.value);
    return values;
  }
};

TEST_F(OptionsTest, EachVariantOpensOnItsPage) {
  struct Case {
    const char* name;
    u32 styles;
    u32 remembered;
    s32 shown;
    std::vector<u32> broadcasts;
  } cases[] = {
      {"pre-game, remembered sound", UI_OPTIONS_PREGAME, UI_OPTIONS_PAGE_SOUND, 2, {0}},
      // A remembered page the variant disables leaves the first page.
      {"pre-game, remembered key bindings", UI_OPTIONS_PREGAME, UI_OPTIONS_PAGE_KEYS, 0, {}},
      {"pre-game, remembered customisation", UI_OPTIONS_PREGAME, UI_OPTIONS_PAGE_CUSTOMIZE, 0, {}},
      {"in game, remembered graphics", UI_OPTIONS_IN_GAME, UI_OPTIONS_PAGE_GRAPHICS, 1, {0}},
      {"customisation, remembered general", UI_OPTIONS_CUSTOMIZE, UI_OPTIONS_PAGE_GENERAL, 4, {1}},
  };
  for (const Case& c : cases) {
    UiOptionsSetRememberedPage(c.remembered);
    Broadcasts().clear();
    const u32 window = Open(c.styles);
    ASSERT_TRUE(window) << c.name;
    EXPECT_EQ(Current(window), c.shown) << c.name;
    EXPECT_EQ(CustomizeBroadcasts(), c.broadcasts) << c.name;
    EXPECT_EQ(UiOptionsGetRememberedPage(), c.remembered) << c.name;
    EXPECT_TRUE(FrameHasClass(window, &UiCtlDlgProc)) << c.name;
    FrameDestroy(window);
  }
}

TEST_F(OptionsTest, BeforeTheGameThreePagesAreUsable) {
  const u32 window = Open(UI_OPTIONS_PREGAME);
  const bool expected[UI_OPTIONS_PAGES] = {true, true, true, false, false};
  for (u32 page = 0; page < UI_OPTIONS_PAGES; ++page) {
    EXPECT_EQ(TabEnabled(window, page), expected[page]) << page;
    EXPECT_EQ(UiOptionsGetPageContent(window, page) != 0, expected[page]) << page;
  }
}

TEST_F(OptionsTest, ChoosingAPageIsRememberedExceptWhileCustomising) {
  struct Case {
    const char* name;
    u32 styles;
    u32 chosen;
    u32 remembered;
    u32 broadcast;
  } cases[] = {
      {"in game, sound", UI_OPTIONS_IN_GAME, UI_OPTIONS_PAGE_SOUND, UI_OPTIONS_PAGE_SOUND, 0},
      {"in game, customisation", UI_OPTIONS_IN_GAME, UI_OPTIONS_PAGE_CUSTOMIZE,
       UI_OPTIONS_PAGE_CUSTOMIZE, 1},
      {"customising, graphics", UI_OPTIONS_CUSTOMIZE, UI_OPTIONS_PAGE_GRAPHICS,
       UI_OPTIONS_PAGE_GENERAL, 0},
  };
  for (const Case& c : cases) {
    UiOptionsSetRememberedPage(UI_OPTIONS_PAGE_GENERAL);
    const u32 window = Open(c.styles);
    Broadcasts().clear();
    // The tab control shows the page and tells the window.
    FrameSendMessage(Pages(window), CTL_PAGE_MSG_SHOW_PAGE,
                     reinterpret_cast<void*>(unsigned_ptr(c.chosen)), nullptr);
    Tell(Pages(window), CTL_PAGE_NOTIFY_CHOSEN, c.chosen);
    EXPECT_EQ(Current(window), s32(c.chosen)) << c.name;
    EXPECT_EQ(UiOptionsGetRememberedPage(), c.remembered) << c.name;
    EXPECT_EQ(CustomizeBroadcasts(), std::vector<u32>{c.broadcast}) << c.name;
    FrameDestroy(window);
  }
}

TEST_F(OptionsTest, AStoredPlaceIsUsedOnlyWithItsFlags) {
  struct Case {
    const char* name;
    u32 styles;
    u32 pref;
    u32 flags;
    bool placed;
  } cases[] = {
      {"in game, placed", UI_OPTIONS_IN_GAME, UI_OPTIONS_PREF_IN_GAME, 12, true},
      {"in game, placed and visible", UI_OPTIONS_IN_GAME, UI_OPTIONS_PREF_IN_GAME, 13, true},
      {"pre-game, placed", UI_OPTIONS_PREGAME, UI_OPTIONS_PREF_PREGAME, 12, true},
      {"pre-game, other anchors", UI_OPTIONS_PREGAME, UI_OPTIONS_PREF_PREGAME, 0x14, false},
      {"in game, the other variant's record", UI_OPTIONS_IN_GAME, UI_OPTIONS_PREF_PREGAME, 12,
       false},
  };
  for (const Case& c : cases) {
    PrefResetWindow(UI_OPTIONS_PREF_IN_GAME);
    PrefResetWindow(UI_OPTIONS_PREF_PREGAME);
    PrefSetWindow(c.pref, PrefWindow{c.flags, 20, 30, 320, 280});
    const u32 window = Open(c.styles);
    Redraw();
    float pos[2] = {}, size[2] = {};
    FrameGetGeometry(window, pos, size, nullptr, nullptr);
    const bool placed = pos[0] == 20 && pos[1] == 30 && size[0] == 300 && size[1] == 250;
    EXPECT_EQ(placed, c.placed) << c.name << " at " << pos[0] << "," << pos[1] << " " << size[0]
                                << "x" << size[1];
    FrameDestroy(window);
  }
}

TEST_F(OptionsTest, MovingTheWindowStoresItsPlaceInTheVariantsPreference) {
  struct Case {
    const char* name;
    u32 styles;
    u32 pref;
    bool visible;
  } cases[] = {
      {"in game", UI_OPTIONS_IN_GAME, UI_OPTIONS_PREF_IN_GAME, false},
      {"pre-game, visible bit kept", UI_OPTIONS_PREGAME, UI_OPTIONS_PREF_PREGAME, true},
  };
  for (const Case& c : cases) {
    PrefResetWindow(c.pref);
    PrefSetWindowVisible(c.pref, c.visible);
    const u32 window = Open(c.styles);
    Place(window, 40, 50, 200, 150);
    Redraw();
    // The end of a move the player dragged.
    IFrame::Send(IFrame::FromId(window), FRAME_MSG_NC_MOVE_END, nullptr, nullptr);
    PrefWindow record = {};
    PrefGetWindow(c.pref, &record);
    EXPECT_EQ(record.flags, 12u | (c.visible ? 1u : 0u)) << c.name;
    EXPECT_EQ(record.left, 40) << c.name;
    EXPECT_EQ(record.bottom, 50) << c.name;
    EXPECT_EQ(record.right, 240) << c.name;
    EXPECT_EQ(record.top, 200) << c.name;
    FrameDestroy(window);
  }
}

// The UI state the options keys ask for.
u32& KeysTestState() {
  static u32 s_state = UI_STATE_GAME;
  return s_state;
}

u32 KeysTestStateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_GET_UI_STATE && msg) {
    *static_cast<u32*>(msg) = KeysTestState();
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Where an options key applies and no window is open, it opens the options
// window with the key's styles; the next press closes it.
TEST_F(OptionsTest, TheOptionsKeysOpenTheWindowWhereTheyApply) {
  const u32 state = FrameCreate(parent, FRAME_STYLE_HIDDEN, 7, &KeysTestStateProc, nullptr, nullptr);
  FrameRegisterMessage(state, UI_MSG_GET_UI_STATE);
  const u32 root = FrameCreate(parent, 0, 8, &UiOptionsKeysProc, nullptr, nullptr);
  Place(root, 0, 0, 1024, 768);
  const auto key = [&](u32 action) {
    FrameKeyMsg msg = {action, 0, 0};
    // As the frame system hands a bound key to the root's class.
    FrameMsgHeader hdr = {root, FRAME_MSG_KEY_DOWN, nullptr, 0, 0, 0};
    UiOptionsKeysProc(&hdr, &msg, nullptr);
  };
  struct Case {
    u32 key;
    u32 state;
    bool opens;
  } cases[] = {
      {UI_KEY_ACTION_OPTIONS, UI_STATE_GAME, true},
      {UI_KEY_ACTION_OPTIONS, 2, true},
      {UI_KEY_ACTION_CUSTOMIZE, UI_STATE_GAME, true},
      {UI_KEY_ACTION_OPTIONS, UI_STATE_LOADING, false},
      {UI_KEY_ACTION_CUSTOMIZE, 5, false},
  };
  // Frames made on the root without an id of their own share the window's
  // id 0: the keys leave them alone (they took such a frame for the window,
  // which then never opened in a game).
  const u32 stranger = FrameCreate(root, 0, 0, &KeysTestStateProc, nullptr, nullptr);
  const auto optionsWindow = [&] {
    const u32 last = FrameGetRelative(root, FRAME_RELATION_LAST_CHILD, 0);
    return last != stranger && FrameHasClass(last, &UiOptionsProc) ? last : 0u;
  };
  for (const Case& c : cases) {
    KeysTestState() = c.state;
    key(c.key);
    const u32 window = optionsWindow();
    EXPECT_EQ(window != 0, c.opens) << c.key << " " << c.state;
    if (!window)
      continue;
    const u32 styles = UiOptionsKeysWindowStyles(c.key, c.state);
    EXPECT_EQ(FrameTestStyles(window, styles), styles) << c.key << " " << c.state;
    // A key that opens nothing in another state leaves the window open.
    KeysTestState() = UI_STATE_LOADING;
    key(c.key);
    EXPECT_TRUE(FrameIsValid(window)) << c.key << " " << c.state;
    KeysTestState() = c.state;
    key(c.key);
    EXPECT_FALSE(FrameIsValid(window)) << "the second press closes it";
  }
  // A loading screen closes the window.
  KeysTestState() = UI_STATE_GAME;
  key(UI_KEY_ACTION_OPTIONS);
  const u32 window = optionsWindow();
  ASSERT_TRUE(window);
  FrameBroadcastMessage(UI_MSG_LOADING_START, nullptr, nullptr);
  EXPECT_FALSE(FrameIsValid(window));
  EXPECT_TRUE(FrameIsValid(stranger));
}

}  // namespace
