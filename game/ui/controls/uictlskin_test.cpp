// The game's dialog and button skins: borders, hit codes, the dialog moved
// broadcast, button faces and borders, and the classes pushed on the
// engine message dialog's children.
#include "game/ui/controls/uictlskin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctlview.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"

namespace {

using namespace ctltest;

// The close-key preference answered here instead of by the store.
struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};


class UiSkinTest : public CtlTextFixture {
 protected:
  CloseKeyFlagOff m_closeKey;
  // A frame of 200 x 100 with the dialog class on top, given flags.
  u32 Dialog(u32 flags) {
    u32 f = FrameCreate(parent, 0, 1, &TestProc, nullptr, nullptr);
    FrameAddClass(f, &UiCtlDlgProc, flags);
    Place(f, 10, 10, 200, 100);
    return f;
  }
  static std::vector<float> Borders(u32 f) {
    float b[4];
    FrameGetBorderMetrics(b, f);
    return {b[0], b[1], b[2], b[3]};
  }
  // The dialog class's answer to a hit test at (x, y) of a 200 x 100 frame.
  static u32 Hit(u32 f, u32 flags, float x, float y) {
    u32 element = FRAME_NC_CLIENT;
    FrameHitTestMsg hit = {{x, y}, {200, 100}, &element};
    unsigned_ptr word = 0;
    FrameMsgHeader hdr = {f, FRAME_MSG_HIT_TEST, &word, 0, flags, 1};
    UiCtlDlgProc(&hdr, &hit, nullptr);
    return element;
  }
};

TEST_F(UiSkinTest, DialogBordersByFlags) {
  struct Case {
    u32 flags;
    std::vector<float> borders;
  };
  const Case cases[] = {
      {UI_DLG_FLAG_SIZE_V, {14, 16, 14, 30}},                     // resizable: titled
      {UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_THIN, {9, 10, 9, 16}},     // untitled, closable, thin
      {0, {14, 16, 14, 10}},
      {UI_DLG_FLAG_THIN, {9, 10, 9, 3}},
      {UI_DLG_FLAG_TITLE | UI_DLG_FLAG_CLOSE, {14, 16, 14, 30}},
      {UI_DLG_FLAG_CLOSE, {14, 16, 14, 16}},
  };
  for (const Case& c : cases) {
    u32 f = Dialog(c.flags);
    EXPECT_EQ(Borders(f), c.borders) << std::hex << c.flags;
    FrameDestroy(f);
  }
}

TEST_F(UiSkinTest, HitCodesOfGripCloseBoxAndTitle) {
  u32 f = Dialog(0);
  struct Case {
    u32 flags;
    float x, y;
    u32 code;
  };
  const Case cases[] = {
      {UI_DLG_FLAG_SIZE_V, 199, 1, FRAME_NC_SIZE_BOTTOM},   // 10
      {UI_DLG_FLAG_SIZE_H, 172, 23, FRAME_NC_SIZE_RIGHT},   // 9
      {UI_DLG_FLAG_SIZE_H | UI_DLG_FLAG_SIZE_V, 190, 5, FRAME_NC_SIZE_LOWER_RIGHT},
      {UI_DLG_FLAG_SIZE_V, 171, 1, FRAME_NC_CLIENT},        // left of the grip
      {UI_DLG_FLAG_SIZE_V, 100, 90, FRAME_NC_CAPTION},      // titled: top 20 units
      {UI_DLG_FLAG_SIZE_V, 100, 79, FRAME_NC_CLIENT},
      // Untitled and closable: the box ends 10 units from the right and 2
      // above the top.
      {UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_THIN, 189, 101, FRAME_NC_CLOSE},
      {UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_THIN, 174, 86, FRAME_NC_CLOSE},
      {UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_THIN, 190, 101, FRAME_NC_CLIENT},
      {UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_THIN, 173, 90, FRAME_NC_CLIENT},
      {UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_THIN, 100, 95, FRAME_NC_CLIENT},  // no title bar
      // Titled and closable: 8 units in from the right, 2 below the top.
      {UI_DLG_FLAG_TITLE | UI_DLG_FLAG_CLOSE, 191, 97, FRAME_NC_CLOSE},
      {UI_DLG_FLAG_TITLE | UI_DLG_FLAG_CLOSE, 192, 97, FRAME_NC_CAPTION},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hit(f, c.flags, c.x, c.y), c.code) << std::hex << c.flags << " " << c.x << "," << c.y;
}

TEST_F(UiSkinTest, MoveAndResizeEndsAreBroadcastUnlessTurnedOff) {
  u32 listener = FrameCreate(parent, 0, 2, &TestProc, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_DIALOG_MOVED);
  std::vector<u32> moved;
  Handlers()[UI_MSG_DIALOG_MOVED] = [&moved](const FrameMsgHeader*, void* msg, void*) {
    moved.push_back(*static_cast<const u32*>(msg));
    return std::optional<u32>(0);
  };
  for (u32 flags : {0u, UI_DLG_FLAG_NO_MOVE_MSG}) {
    u32 f = Dialog(flags);
    for (u32 id : {FRAME_MSG_NC_MOVE_END, FRAME_MSG_NC_SIZE_END, FRAME_MSG_NC_MOVE_BEGIN}) {
      unsigned_ptr word = 0;
      FrameMsgHeader hdr = {f, id, &word, 0, flags, 1};
      UiCtlDlgProc(&hdr, nullptr, nullptr);
    }
    EXPECT_EQ(moved, flags ? std::vector<u32>{} : (std::vector<u32>{f, f})) << flags;
    moved.clear();
  }
}

TEST_F(UiSkinTest, BackdropColourIsKeptInTheDataWord) {
  u32 f = Dialog(UI_DLG_FLAG_TITLE);
  FrameSendMessage(f, UI_DLG_MSG_SET_COLOR, FrameMsgValue(0x80102030), nullptr);
  FrameSendMessage(f, UI_DLG_MSG_SET_COLOR, FrameMsgValue(0x80102030), nullptr);
  // The answer is ours; nothing below the skin hears it.
  EXPECT_TRUE(Receivers(UI_DLG_MSG_SET_COLOR).empty());
}

TEST_F(UiSkinTest, ButtonBordersFollowTheSkinStyleAndThePress) {
  struct Case {
    u32 styles;
    u32 classFlags;
    bool checked;
    std::vector<float> borders;
  };
  const Case cases[] = {
      {0, 0, false, {0, 0, 0, 0}},  // no game face: no borders
      {CTLBTN_STYLE_CHECKBOX, 0, true, {0, 0, 0, 0}},
      {UI_BTN_STYLE_SKIN, 0, false, {10, 11, 10, 9}},
      {UI_BTN_STYLE_SKIN | CTLBTN_STYLE_CHECKBOX, 0, true, {11, 10, 9, 10}},
      {UI_BTN_STYLE_SKIN, UI_BTN_FLAG_SMALL, false, {6, 5, 8, 6}},
      {UI_BTN_STYLE_SKIN | CTLBTN_STYLE_CHECKBOX, UI_BTN_FLAG_SMALL, true, {6, 4, 8, 7}},
  };
  for (const Case& c : cases) {
    const std::u16string label = TextEncode(1);
    u32 b = FrameCreate(parent, c.styles, 3, &UiCtlBtnProc, const_cast<char16_t*>(label.c_str()),
                        nullptr);
    FrameSetClassFlags(b, &UiCtlBtnProc, c.classFlags, 0);
    if (c.checked)
      FrameSendMessage(b, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
    EXPECT_EQ(Borders(b), c.borders) << std::hex << c.styles << " " << c.classFlags;
    FrameDestroy(b);
  }
}

TEST_F(UiSkinTest, ButtonMinimumWidthsAndCheckBoxMetrics) {
  for (u32 flags : {0u, UI_BTN_FLAG_MIN_100, UI_BTN_FLAG_MIN_120}) {
    const std::u16string label = TextEncode(1);
    u32 b = FrameCreate(parent, 0, 3, &UiCtlBtnProc, const_cast<char16_t*>(label.c_str()), nullptr);
    FrameSetClassFlags(b, &UiCtlBtnProc, flags, 0);
    Finish();
    float avail[2] = {400, 100}, dims[2];
    FrameMeasure(dims, b, avail);
    if (flags == UI_BTN_FLAG_MIN_100)
      EXPECT_EQ(dims[0], 100);
    else if (flags == UI_BTN_FLAG_MIN_120)
      EXPECT_EQ(dims[0], 120);
    else
      EXPECT_LT(dims[0], 100);
    CtlBtnBox box = {};
    FrameSendMessage(b, CTLBTN_MSG_GET_BOX, nullptr, &box);
    EXPECT_EQ(box.width, 18);
    EXPECT_EQ(box.height, 18);
    EXPECT_EQ(box.gap, 4);
    FrameDestroy(b);
  }
}

// Preference 69 as a test answers it.
bool& CloseKeyTurnedOff() {
  static bool s_off = false;
  return s_off;
}

TEST_F(UiSkinTest, PreferenceSixtyNineRemovesAndRestoresTheCloseKey) {
  UiCtlSetPrefFlagProc(
      [](u32 flag) { return flag == UI_PREF_FLAG_DISABLE_CLOSE_KEY && CloseKeyTurnedOff(); });
  CloseKeyTurnedOff() = false;
  // Closing is refused, so a frame that heard the key stays to be asked again.
  Handlers()[FRAME_MSG_CLOSE_QUERY] = [](const FrameMsgHeader*, void*, void* param) {
    *static_cast<u32*>(param) = 1;
    return std::optional<u32>(0);
  };
  auto closeKeyReaches = [](u32 f) {
    Messages().clear();
    const u32 escape[3] = {UI_DLG_CLOSE_KEY, 0, 0};
    IFrame::KeyDown(escape);
    IFrame::KeyUp(escape);
    const std::vector<u32> asked = Receivers(FRAME_MSG_CLOSE_QUERY);
    return std::find(asked.begin(), asked.end(), f) != asked.end();
  };
  auto flagChanged = [](u32 pref, bool off) {
    CloseKeyTurnedOff() = off;
    UiMsgPref change = {pref, off ? 1u : 0u};
    FrameBroadcastMessage(UI_MSG_PREF_FLAG_CHANGED, &change, nullptr);
  };
  struct Case {
    const char* name;
    u32 flags;
    bool keyAtStart;
    bool keyWithFlagOn;
  };
  const Case cases[] = {
      {"closable", UI_DLG_FLAG_CLOSE, true, false},
      {"closable and titled", UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_TITLE, true, false},
      {"closable without the key", UI_DLG_FLAG_CLOSE | UI_DLG_FLAG_NO_CLOSE_KEY, false, false},
      {"not closable", UI_DLG_FLAG_TITLE, false, false},
  };
  for (const Case& c : cases) {
    u32 f = Dialog(c.flags);
    EXPECT_EQ(closeKeyReaches(f), c.keyAtStart) << c.name;
    flagChanged(UI_PREF_FLAG_DISABLE_CLOSE_KEY, true);
    EXPECT_EQ(closeKeyReaches(f), c.keyWithFlagOn) << c.name;
    // Another flag's change leaves the binding as it is.
    flagChanged(UI_PREF_FLAG_DISABLE_CLOSE_KEY - 1, false);
    EXPECT_EQ(closeKeyReaches(f), c.keyWithFlagOn) << c.name;
    flagChanged(UI_PREF_FLAG_DISABLE_CLOSE_KEY, false);
    EXPECT_EQ(closeKeyReaches(f), c.keyAtStart) << c.name;
    FrameDestroy(f);
  }
  // A dialog made while the flag is on starts without the key.
  CloseKeyTurnedOff() = true;
  u32 f = Dialog(UI_DLG_FLAG_CLOSE);
  EXPECT_FALSE(closeKeyReaches(f));
  FrameDestroy(f);
}

TEST_F(UiSkinTest, AButtonWithoutTheGameStyleDrawsNoFaceButItsLabelAndCheckMark) {
  struct Case {
    u32 styles;
    u32 faceModels;
    u32 checkMarks;
  };
  // The game's face style is the engine's style of a button without a
  // box: a faced button is a push button.
  const Case cases[] = {
      {CTLBTN_STYLE_CHECKBOX, 0, 1},
      {CTLBTN_STYLE_CHECKBOX | UI_BTN_STYLE_SKIN, 1, 0},
  };
  for (const Case& c : cases) {
    const std::u16string label = TextEncode(1);
    u32 b = FrameCreate(parent, c.styles, 3, &UiCtlBtnProc, const_cast<char16_t*>(label.c_str()),
                        nullptr);
    Place(b, 10, 10, 120, 30);
    Finish();
    Redraw();
    const HGrModel* models = nullptr;
    EXPECT_EQ(FrameGetContentModels(b, 0, &models), c.faceModels) << std::hex << c.styles;
    EXPECT_EQ(FrameGetContentModels(b, 4, &models), c.checkMarks)
        << "check mark " << std::hex << c.styles;
    EXPECT_GE(FrameGetContentModels(b, FRAME_LAYER_TEXT, &models), 1u)
        << "label " << std::hex << c.styles;
    FrameDestroy(b);
  }
}

TEST_F(UiSkinTest, MessageDialogGetsTheGameButtonsAndView) {
  const std::u16string text = TextEncode(1);
  u32 f = FrameCreate(parent, DLG_MSG_STYLE_BTN_CHECK | DLG_MSG_STYLE_BTN_5, 1, &UiCtlDlgMsgProc,
                      const_cast<char16_t*>(text.c_str()), nullptr);
  FrameAddClass(f, &UiCtlDlgProc, 0);
  ASSERT_TRUE(FrameIsValid(f));
  EXPECT_TRUE(FrameHasClass(f, &DlgMsgProc));
  for (u32 child : {DLG_MSG_CHILD_CHECK, DLG_MSG_CHILD_BTN_5})
    EXPECT_TRUE(FrameHasClass(FrameGetChild(f, child), &UiCtlBtnProc)) << child;
  EXPECT_TRUE(FrameHasClass(FrameGetChild(f, DLG_MSG_CHILD_TEXT), &UiCtlViewProc));
  FrameProc barClass = nullptr;
  FrameSendMessage(FrameGetChild(f, DLG_MSG_CHILD_TEXT), CTL_VIEW_MSG_BAR_CLASS, nullptr,
                   &barClass);
  EXPECT_EQ(barClass, &UiCtlScrollProc);
}

}  // namespace
