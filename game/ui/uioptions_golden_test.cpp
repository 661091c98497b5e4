// Pictures of the log-out question, the key bindings page with a captured
// key and the placement handles of the HUD customisation, in the content's
// own words, art and forms on the headless software device.
#include <gtest/gtest.h>

#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlplace.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgcustomize.h"
#include "game/ui/dialog/dlgkey.h"
#include "game/ui/game/gmview.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uierror.h"
#include "game/ui/uioptkeys.h"

namespace {

using namespace uigolden;

u32 s_state = UI_STATE_GAME;

// Answers the UI state after the state frame has.
u32 StateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_GET_UI_STATE && msg) {
    *static_cast<u32*>(msg) = s_state;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class UiOptionsGoldenTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The store from defaults: the pages read the key table and the window
    // placements. Started once; a later start does nothing.
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    state = FrameCreate(desk, FRAME_STYLE_HIDDEN, 40, &StateProc, nullptr, nullptr);
    FrameRegisterMessage(state, UI_MSG_GET_UI_STATE);
  }
  void TearDown() override {
    UiGoldenTest::TearDown();
    // Outside the test's contexts, so no flush timer is asked for.
    IPref::ResetForTests();
  }
  u32 state = 0;
};

TEST_F(UiOptionsGoldenTest, LogOutQuestionInGame) {
  if (IsSkipped())
    return;
  s_state = UI_STATE_GAME;
  ASSERT_EQ(UiGetState(), UI_STATE_GAME);
  FrameBroadcastMessage(UI_MSG_REQUEST_LOGOUT, nullptr, nullptr);
  const u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_LOGOUT);
  ASSERT_TRUE(dialog);
  ExpectFrame(dialog, "ui_logout_in_game");
}

TEST_F(UiOptionsGoldenTest, KeyBindingsPageWithACapturedKey) {
  if (IsSkipped())
    return;
  const u32 box = FrameCreate(desk, 0, 31, &UiCtlPanelProc, nullptr, nullptr);
  Place(box, 40, 40, 560, 400);
  const u32 page = FrameCreate(box, 0x80, 3, &DlgKeyProc, nullptr, nullptr);
  ASSERT_TRUE(page);
  Settle();
  // W, which moves forward: the page says so and Assign stays off.
  FrameKeyMsg key = {87, 0, 0};
  IFrame::Send(IFrame::FromId(FrameGetChild(page, DLG_KEY_CHILD_CAPTURE)), FRAME_MSG_KEY_DOWN,
               &key, nullptr);
  ExpectFrame(box, "ui_key_bindings_captured");
}

// The key page's buttons and the login failures name their own texts; each
// says its own words in the content's strings.
TEST_F(UiOptionsGoldenTest, ButtonsAndLoginFailuresSayTheirOwnWords) {
  if (IsSkipped())
    return;
  struct Case {
    std::u16string coded;
    std::u16string words;
  };
  const Case cases[] = {
      {TextEncode(20), u"Assign"},
      {TextEncode(21), u"Remove"},
      {UiErrorTextForCode(47), u"The password or e-mail address is not correct."},
      {UiErrorTextForCode(7), u"The connection to the server was lost."},
      {UiErrorTextForCode(3), u"The server could not complete the request. Please try again later."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(content.Decode(c.coded.c_str()), c.words);
}

// Stands for the game view: three HUD windows with titles.
constexpr u32 CODES[3] = {10, 11, 12};
constexpr u32 FLAGS[3] = {0, 0, DLG_CUSTOMIZE_FLAG_NO_CHECK_BOX};
constexpr u32 PREFS[3] = {62, 63, 64};

u32 ViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CUSTOMIZE_QUERY && param) {
    *static_cast<GmViewCustomizeTable*>(param) = {hdr->frameId, 3, CODES, FLAGS, PREFS, 40};
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(UiOptionsGoldenTest, CustomisationHandlesOverTheHudWindows) {
  if (IsSkipped())
    return;
  const u32 view = FrameCreate(desk, 0, 32, &ViewProc, nullptr, nullptr);
  FrameRegisterMessage(view, UI_MSG_CUSTOMIZE_QUERY);
  Place(view, 20, 20, 700, 480);
  const float rects[3][4] = {{20, 300, 180, 120}, {260, 340, 220, 90}, {520, 40, 150, 60}};
  for (u32 i = 0; i < 3; ++i) {
    const u32 window = FrameCreate(view, 0, CODES[i], &UiCtlPanelProc, nullptr, nullptr);
    Place(window, rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
    static const char16_t* const TITLES[3] = {u"Party", u"Skills", u"Compass"};
    FrameSetTitle(window, TextEncodeParams(8, 7u, TITLES[i]));
  }
  const u32 box = FrameCreate(view, 0, 33, &UiCtlPanelProc, nullptr, nullptr);
  Place(box, 20, 20, 460, 260);
  const u32 page = FrameCreate(box, 0x80, 4, &DlgCustomizeProc, nullptr, nullptr);
  ASSERT_TRUE(page);
  u32 show = 1;
  FrameBroadcastMessage(UI_MSG_CUSTOMIZE_SHOW, &show, nullptr);
  Settle();
  // The handles lie over their windows on the first tick the windows have
  // a size.
  FrameTick(16);
  Settle();
  // The first window's handle has the keyboard focus: yellow, with grips.
  FrameSetFocus(FrameGetChild(view, 40));
  ExpectFrame(view, "ui_customize_handles");
}

}  // namespace
