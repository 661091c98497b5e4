// The options and log-out keys on a root of their own: the log-out question
// by the UI state, its ways out, and the options key closing the window.
#include "game/ui/uioptkeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/dialog/dlgmsg.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgoptions.h"
#include "game/ui/dialog/dlgopttest_util.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiroot.h"
#include "game/uimsg/uimsg.h"

namespace {

using namespace ctltest;

struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};

class UiOptionsKeysTest : public opttest::OptTest {
 protected:
  CloseKeyFlagOff m_closeKey;
  void SetUp() override {
    OptTest::SetUp();
    // The UI state frame's answer and a listener for the leave broadcast.
    listener = FrameCreate(parent, 0, 7, &TestProc, nullptr, nullptr);
    for (u32 id : {UI_MSG_GET_UI_STATE, UI_MSG_LEAVE_GAME})
      FrameRegisterMessage(listener, id);
    Handlers()[UI_MSG_GET_UI_STATE] = [this](const FrameMsgHeader*, void* msg, void*) {
      *static_cast<u32*>(msg) = state;
      return std::optional<u32>(0);
    };
    Handlers()[UI_MSG_LEAVE_GAME] = [this](const FrameMsgHeader*, void* msg, void*) {
      const u32* words = static_cast<const u32*>(msg);
      leaves.push_back({words[0], words[1]});
      return std::optional<u32>(0);
    };
    root = FrameCreate(parent, 0, 8, &UiOptionsKeysProc, nullptr, nullptr);
    Place(root, 0, 0, 400, 300);
  }
  void TearDown() override {
    if (FrameIsValid(root))
      FrameDestroy(root);
    OptTest::TearDown();
  }
  void Key(u32 action) {
    FrameKeyMsg key = {action, 0, 0};
    // As the frame system hands a bound key to the root's class.
    FrameMsgHeader hdr = {root, FRAME_MSG_KEY_DOWN, nullptr, 0, 0, 0};
    UiOptionsKeysProc(&hdr, &key, nullptr);
  }
  u32 Dialog() { return FrameGetChild(root, UI_ROOT_CHILD_LOGOUT); }
  u32 OpenWindow() { return UiOptionsCreate(root, UI_ROOT_CHILD_OPTIONS, 0x20); }
  void Press(u32 child) {
    FrameSendMessage(FrameGetChild(Dialog(), child), CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  u32 root = 0;
  u32 listener = 0;
  u32 state = UI_STATE_GAME;
  std::vector<std::pair<u32, u32>> leaves;
};

// The question by UI state: three buttons in game, two on the screens
// before it, none while nothing can be left.
TEST_F(UiOptionsKeysTest, LogOutQuestionByUiState) {
  struct Case {
    u32 state;
    bool dialog;
    bool button2;  // the third button, cancel in game
  };
  const Case cases[] = {
      {0, false, false}, {1, false, false}, {2, true, false},  {3, true, false},
      {4, true, false},  {5, true, false},  {UI_STATE_LOADING, false, false},
      {UI_STATE_GAME, true, true},          {9, false, false}, {UI_STATE_NONE, true, false},
  };
  for (const Case& c : cases) {
    state = c.state;
    FrameBroadcastMessage(UI_MSG_REQUEST_LOGOUT, nullptr, nullptr);
    const u32 dialog = Dialog();
    EXPECT_EQ(dialog != 0, c.dialog) << "state " << c.state;
    if (!dialog)
      continue;
    EXPECT_TRUE(FrameHasClass(dialog, &UiCtlDlgProc)) << c.state;
    EXPECT_TRUE(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_6)) << c.state;
    EXPECT_TRUE(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_4)) << c.state;
    EXPECT_EQ(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_2) != 0, c.button2) << c.state;
    FrameDestroy(dialog);
  }
  EXPECT_TRUE(leaves.empty());
}

TEST_F(UiOptionsKeysTest, ASecondPressKeepsTheOneQuestion) {
  Key(UI_KEY_ACTION_LOGOUT);
  const u32 first = Dialog();
  ASSERT_TRUE(first);
  Key(UI_KEY_ACTION_LOGOUT);
  FrameBroadcastMessage(UI_MSG_REQUEST_LOGOUT, nullptr, nullptr);
  EXPECT_EQ(Dialog(), first);
  u32 questions = 0;
  for (u32 f = FrameGetRelative(root, FRAME_RELATION_FIRST_CHILD, 0); f;
       f = FrameGetRelative(root, FRAME_RELATION_NEXT_SIBLING, f))
    questions += FrameHasClass(f, &UiCtlDlgMsgProc) ? 1 : 0;
  EXPECT_EQ(questions, 1u);
}

// Each way out of the question: what is broadcast and whether an open
// options window goes with it.
TEST_F(UiOptionsKeysTest, WaysOutOfTheQuestion) {
  struct Case {
    const char* name;
    u32 state;
    u32 button;
    bool leaves;
    u32 variant;
  };
  const Case cases[] = {
      {"log out in game", UI_STATE_GAME, DLG_MSG_CHILD_BTN_6, true, 0},
      {"character selection in game", UI_STATE_GAME, DLG_MSG_CHILD_BTN_4, true, 1},
      {"cancel in game", UI_STATE_GAME, DLG_MSG_CHILD_BTN_2, false, 0},
      {"log out before the game", 5, DLG_MSG_CHILD_BTN_6, true, 0},
      {"cancel before the game", 5, DLG_MSG_CHILD_BTN_4, false, 0},
  };
  for (const Case& c : cases) {
    state = c.state;
    leaves.clear();
    const u32 window = OpenWindow();
    ASSERT_TRUE(window) << c.name;
    Key(UI_KEY_ACTION_LOGOUT);
    ASSERT_TRUE(Dialog()) << c.name;
    Press(c.button);
    EXPECT_FALSE(Dialog()) << c.name;
    EXPECT_EQ(FrameIsValid(window), !c.leaves) << c.name;
    if (c.leaves) {
      ASSERT_EQ(leaves.size(), 1u) << c.name;
      EXPECT_EQ(leaves[0], std::make_pair(1u, c.variant)) << c.name;
    } else {
      EXPECT_TRUE(leaves.empty()) << c.name;
      FrameDestroy(window);
    }
  }
}

// (The options window's own closing: dlgoptions_test.cpp.)
TEST_F(UiOptionsKeysTest, ALoadingScreenClosesTheQuestion) {
  Key(UI_KEY_ACTION_LOGOUT);
  ASSERT_TRUE(Dialog());
  FrameBroadcastMessage(UI_MSG_LOADING_START, nullptr, nullptr);
  EXPECT_FALSE(Dialog());
}

// The window's styles by key and UI state (0: the key opens nothing
// there); the window itself: dlgoptions_test.cpp.
TEST(UiOptionsKeysStyles, ByKeyAndState) {
  struct Case {
    u32 key;
    u32 state;
    u32 styles;
  };
  const Case cases[] = {
      {UI_KEY_ACTION_OPTIONS, UI_STATE_GAME, 0x20},   {UI_KEY_ACTION_OPTIONS, 5, 0x1020},
      {UI_KEY_ACTION_OPTIONS, 2, 0x1020},             {UI_KEY_ACTION_OPTIONS, UI_STATE_LOADING, 0},
      {UI_KEY_ACTION_OPTIONS, UI_STATE_NONE, 0},      {UI_KEY_ACTION_CUSTOMIZE, UI_STATE_GAME, 0x2020},
      {UI_KEY_ACTION_CUSTOMIZE, 5, 0},                {UI_KEY_ACTION_CUSTOMIZE, UI_STATE_LOADING, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiOptionsKeysWindowStyles(c.key, c.state), c.styles) << c.key << " " << c.state;
}

}  // namespace
