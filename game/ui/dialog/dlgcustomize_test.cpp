// The HUD customisation page over a stand-in game view that answers the
// page's question with three windows, and the real preference store.
#include "game/ui/dialog/dlgcustomize.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlplace.h"
#include "game/ui/game/gmview.h"
#include "game/ui/uipreftest_util.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 WINDOWS = 3;
constexpr u32 CODES[WINDOWS] = {10, 11, 12};
constexpr u32 FLAGS[WINDOWS] = {0, DLG_CUSTOMIZE_FLAG_NO_CHECK_BOX, 0};
constexpr u32 PREFS[WINDOWS] = {62, 63, 64};
constexpr u32 FIRST_HANDLE = 40;

// Answers the page's question as the game view does.
u32 ViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CUSTOMIZE_QUERY && param) {
    auto* table = static_cast<GmViewCustomizeTable*>(param);
    *table = {hdr->frameId, WINDOWS, CODES, FLAGS, PREFS, FIRST_HANDLE};
    return 0;
  }
  if (hdr->msgId == FRAME_MSG_CREATE)
    FrameRegisterMessage(hdr->frameId, UI_MSG_CUSTOMIZE_QUERY);
  return FrameCallBaseProc(hdr, msg, param);
}

u32 WindowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

class DlgCustomizeTest : public uipreftest::PrefScreenTest {
 protected:
  DlgCustomizeTest() : PrefScreenTest(800, 600) {}
  void SetUp() override {
    PrefScreenTest::SetUp();
    view = FrameCreate(parent, 0, 6, &ViewProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {800, 600};
    FrameSetRect(view, pos, size);
    for (u32 i = 0; i < WINDOWS; ++i) {
      const u32 window = FrameCreate(view, 0, CODES[i], &WindowProc, nullptr, nullptr);
      const float wpos[2] = {20.0f + 150 * i, 30}, wsize[2] = {120, 80};
      FrameSetRect(window, wpos, wsize);
      FrameSetTitle(window, TextEncode(1));
      PrefResetWindow(PREFS[i]);
    }
    FrameLayoutPass();
  }
  void TearDown() override {
    if (page && FrameIsValid(page))
      FrameDestroy(page);
    PrefScreenTest::TearDown();
  }
  void Open() {
    page = FrameCreate(parent, 0, 4, &DlgCustomizeProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {500, 300};
    FrameSetRect(page, pos, size);
    FrameLayoutPass();
  }
  u32 List() { return CtlViewGetPage(FrameGetChild(page, DLG_CUSTOMIZE_CHILD_WINDOWS)); }
  u32 Box(u32 pref) { return FrameGetChild(List(), pref); }
  bool Checked(u32 pref) {
    u32 checked = 0;
    FrameSendMessage(Box(pref), CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
    return checked != 0;
  }
  void Click(u32 frame) { FrameSendMessage(frame, CTLBTN_MSG_CLICK, nullptr, nullptr); }
  bool Enabled(u32 id) { return FrameIsEnabled(FrameGetChild(page, id)); }
  u32 view = 0;
  u32 page = 0;
};

TEST_F(DlgCustomizeTest, EveryWindowGetsAHandleAndOnlyFlaggedOnesNoCheckBox) {
  Open();
  for (u32 i = 0; i < WINDOWS; ++i) {
    const u32 handle = FrameGetChild(view, FIRST_HANDLE + i);
    EXPECT_TRUE(FrameHasClass(handle, &UiCtlPlaceProc)) << i;
    EXPECT_EQ(Box(PREFS[i]) != 0, FLAGS[i] == 0) << i;
  }
  EXPECT_EQ(Checked(PREFS[0]), PrefIsWindowVisible(PREFS[0]));
  EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_RESET)) << "every window at its default";
  EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
}

TEST_F(DlgCustomizeTest, HidingThenRevertRestoresTheVisibility) {
  PrefSetWindowVisible(PREFS[2], true);
  Open();
  ASSERT_TRUE(Checked(PREFS[2]));
  Click(Box(PREFS[2]));
  EXPECT_FALSE(PrefIsWindowVisible(PREFS[2]));
  EXPECT_FALSE(Checked(PREFS[2]));
  EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
  Click(FrameGetChild(page, DLG_CUSTOMIZE_CHILD_REVERT));
  EXPECT_TRUE(PrefIsWindowVisible(PREFS[2]));
  EXPECT_TRUE(Checked(PREFS[2])) << "the box follows the preference";
  EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
}

TEST_F(DlgCustomizeTest, ResetPutsEveryMovedWindowBack) {
  PrefWindow moved = {};
  PrefGetWindow(PREFS[0], &moved);
  moved.left += 37;
  PrefSetWindow(PREFS[0], moved);
  Open();
  EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_RESET));
  Click(FrameGetChild(page, DLG_CUSTOMIZE_CHILD_RESET));
  EXPECT_TRUE(PrefIsWindowDefault(PREFS[0]));
  EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_RESET));
  EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT)) << "the opening placement differed";
}

TEST_F(DlgCustomizeTest, ClosingThePageRemovesEveryHandle) {
  Open();
  FrameDestroy(page);
  for (u32 i = 0; i < WINDOWS; ++i) {
    EXPECT_FALSE(FrameGetChild(view, FIRST_HANDLE + i)) << i;
    EXPECT_TRUE(FrameGetChild(view, CODES[i])) << i;
  }
}

}  // namespace
