// The edit box and the input-method windows: the indicator cell of each
// input-method state, states from the desktop that name no cell refused
// with one log line, the indicator only on a focused field, the field art
// by focus and text, the classes of the candidate and reading windows, and
// a picture of a focused field with its caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/ime/imeinput.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlime.h"
#include "engine/event/event.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

constexpr u32 INDICATOR_LAYER = 9;

TEST(UiCtlEditImeCell, EachStateNamesOneOfTheTwentyFourCellsOrNone) {
  struct Case {
    const char* name;
    u32 language;
    u32 status;
    bool drawn;
    u32 cell;
  };
  const Case cases[] = {
      {"Korean", IME_LANG_KOR, 1, true, 1},
      {"Japanese", IME_LANG_JPN, 1, true, 4},
      {"Traditional Chinese, no kind", IME_LANG_CHT, 1, true, 2},
      {"Simplified Chinese, no kind", IME_LANG_CHS, 1, true, 3},
      {"closed", IME_LANG_CHT, 0, true, 0},
      {"Traditional kind 1", IME_LANG_CHT, 0x10001, true, 5},
      {"Traditional kind 11", IME_LANG_CHT, 0xB0001, true, 15},
      {"Simplified kind 1", IME_LANG_CHS, 0x10001, true, 16},
      {"Simplified kind 8, the last cell", IME_LANG_CHS, 0x80001, true, 23},
      // From the desktop, refused:
      {"Simplified kind 9, past the list", IME_LANG_CHS, 0x90001, false, 0},
      {"Traditional kind 20", IME_LANG_CHT, 0x140001, false, 0},
      {"a kind in the top bits", IME_LANG_CHT, 0xFFFF0001, false, 0},
      {"a kind for Japanese", IME_LANG_JPN, 0x10001, false, 0},
      {"a kind for Korean", IME_LANG_KOR, 0x10000, false, 0},
      {"a language past 5", 6, 1, false, 0},
      {"a language far past 5", 0xFFFFFFFF, 1, false, 0},
  };
  for (const Case& c : cases) {
    u32 cell = 99;
    EXPECT_EQ(UiCtlEditImeCell(c.language, c.status, &cell), c.drawn) << c.name;
    if (c.drawn)
      EXPECT_EQ(cell, c.cell) << c.name;
    else
      EXPECT_EQ(cell, 99u) << c.name;
  }
}

class UiEditBoxTest : public CtlTextFixture {
 protected:
  void TearDown() override {
    const u32 cleared[3] = {0, 0, 0};
    EventSetImeStatus(cleared);
    CtlTextFixture::TearDown();
  }
  TextStrFileStrings Strings() override { return {{42, {u"Caps Lock is on"}}}; }
  static std::vector<float> Borders(u32 f) {
    float b[4];
    FrameGetBorderMetrics(b, f);
    return {b[0], b[1], b[2], b[3]};
  }
  u32 Edit(u32 styles = CTL_EDIT_STYLE_ENABLE_IME) {
    u32 edit = FrameCreate(parent, styles, 1, &UiCtlEditProc, nullptr, nullptr);
    Place(edit, 10, 10, 200, 24);
    return edit;
  }
  // The input method reports a state: the event system keeps it and the
  // edit hears of it.
  static void ImeState(u32 edit, u32 status, u32 language) {
    const u32 record[3] = {0, status, language};
    EventSetImeStatus(record);
    FrameImeStateMsg state = {status, language};
    IFrame::Send(IFrame::FromId(edit), FRAME_MSG_IME_STATE_CHANGED, &state, nullptr);
  }
  static u32 Indicators(u32 edit) {
    Redraw();
    const HGrModel* models = nullptr;
    return FrameGetContentModels(edit, INDICATOR_LAYER, &models);
  }
  static size_t Refusals() {
    size_t n = 0;
    for (const std::u16string& line : LogLines())
      n += Narrow(line).find("names no indicator") != std::string::npos;
    return n;
  }
};

TEST_F(UiEditBoxTest, OnlyAFocusedFieldShowsTheIndicator) {
  u32 edit = Edit();
  ImeState(edit, 1, IME_LANG_JPN);
  EXPECT_EQ(Indicators(edit), 0u);
  FrameSetFocus(edit);
  ImeState(edit, 1, IME_LANG_JPN);
  EXPECT_EQ(Indicators(edit), 1u);
  ImeState(edit, 0x20001, IME_LANG_CHS);
  EXPECT_EQ(Indicators(edit), 1u);
  // Language 5 has no indicator.
  ImeState(edit, 1, 5);
  EXPECT_EQ(Indicators(edit), 0u);
  EXPECT_EQ(Refusals(), 0u);
}

TEST_F(UiEditBoxTest, AStateNamingNoCellIsLoggedOnceAndDrawsNothing) {
  u32 edit = Edit();
  FrameSetFocus(edit);
  ImeState(edit, 0x10001, IME_LANG_JPN);
  EXPECT_EQ(Indicators(edit), 0u);
  FrameClearContent(edit);
  EXPECT_EQ(Indicators(edit), 0u);
  EXPECT_EQ(Refusals(), 1u);  // the same state again: not logged again
  ImeState(edit, 0x90001, IME_LANG_CHS);
  EXPECT_EQ(Indicators(edit), 0u);
  EXPECT_EQ(Refusals(), 2u);
  ImeState(edit, 0x80001, IME_LANG_CHS);  // the last cell again draws
  EXPECT_EQ(Indicators(edit), 1u);
  EXPECT_EQ(Refusals(), 2u);
}

TEST_F(UiEditBoxTest, TheEditAsksForTheGameWarningAndWindows) {
  u32 edit = Edit(CTL_EDIT_STYLE_PASSWORD);
  CtlEditCapsWarning warning = {nullptr, nullptr};
  FrameSendMessage(edit, CTL_EDIT_MSG_CAPS_WARNING, nullptr, &warning);
  ASSERT_TRUE(warning.codedText);
  EXPECT_EQ(std::u16string(warning.codedText), Coded(42));
  EXPECT_EQ(warning.proc, &UiCtlTipProc);
  CtlEditChildClasses classes = {};
  FrameSendMessage(edit, CTL_EDIT_MSG_CHILD_CLASSES, nullptr, &classes);
  EXPECT_EQ(classes.candidates, &UiCtlImeCandProc);
  EXPECT_EQ(classes.reading, &UiCtlImeReadingProc);
  EXPECT_EQ(classes.scrollBar, &UiCtlScrollProc);
  EXPECT_ASSERT(FrameSendMessage(edit, CTL_EDIT_MSG_CHILD_CLASSES, nullptr, nullptr), "param");
}

TEST_F(UiEditBoxTest, TheInputMethodWindowsWearTheGamePanel) {
  u32 edit = Edit();
  FrameSetFocus(edit);
  FrameImeCandidateMsg cand = {{0, 3, 0, 0, 0, 3, 3, 1}, u"ka\0ki\0ku\0"};
  IFrame::Send(IFrame::FromId(edit), FRAME_MSG_IME_CAND_CHANGE, &cand, nullptr);
  const u32 window = FrameGetChild(edit, CTL_EDIT_CHILD_CANDIDATES);
  ASSERT_TRUE(window);
  EXPECT_TRUE(FrameHasClass(window, &UiCtlImeCandProc));
  EXPECT_TRUE(FrameHasClass(window, &UiCtlPanelProc));
  EXPECT_EQ(Borders(window), (std::vector<float>{6, 4, 6, 4}));
  CtlImeCandParams p = {};
  FrameSendMessage(window, CTL_IME_MSG_PARAMS, nullptr, &p);
  EXPECT_EQ((std::vector<float>{p.prevGap, p.scrollGap, p.pageTextGap, p.prefixWidth,
                                p.verticalMinWidth, p.verticalPrefixWidth}),
            (std::vector<float>{2, 3, 6, 16, 60, 24}));
  struct Child {
    u32 id;
    FrameProc proc;
  };
  const Child children[] = {
      {CTL_IME_CHILD_NEXT, &UiCtlImePageNextProc},
      {CTL_IME_CHILD_PREV, &UiCtlImePagePrevProc},
      {CHILD_CANDIDATE_FIRST, &UiCtlSelectableTextCandProc},
      {CTL_IME_CHILD_SCROLL, &UiCtlScrollProc},
      {CTL_IME_CHILD_PAGE_TEXT, &UiCtlImeIndexProc},
  };
  for (const Child& c : children)
    EXPECT_TRUE(FrameHasClass(FrameGetChild(window, c.id), c.proc)) << c.id;
  // The page buttons are square buttons with their own borders.
  const u32 next = FrameGetChild(window, CTL_IME_CHILD_NEXT);
  EXPECT_TRUE(FrameHasClass(next, &UiCtlSquareBtnProc));
  EXPECT_EQ(Borders(next), (std::vector<float>{4, 4, 4, 4}));
  EXPECT_ASSERT(FrameSendMessage(window, CTL_IME_MSG_PARAMS, nullptr, nullptr), "param");

  FrameImeReadingMsg reading = {{0, 2, 0, 0}, u"a\0b\0"};
  IFrame::Send(IFrame::FromId(edit), FRAME_MSG_IME_READING, &reading, nullptr);
  const u32 readingWindow = FrameGetChild(edit, CTL_EDIT_CHILD_READING);
  ASSERT_TRUE(readingWindow);
  EXPECT_TRUE(FrameHasClass(readingWindow, &UiCtlImeReadingProc));
  EXPECT_TRUE(FrameHasClass(readingWindow, &UiCtlPanelProc));
  EXPECT_EQ(Borders(readingWindow), (std::vector<float>{6, 4, 6, 4}));
}

TEST_F(UiEditBoxTest, SquareButtonsMoveTheirLabelWhilePressed) {
  u32 square = FrameCreate(parent, CTLBTN_STYLE_CHECKBOX, 1, &UiCtlSquareBtnProc, nullptr, nullptr);
  Place(square, 10, 10, 60, 40);
  EXPECT_EQ(Borders(square), (std::vector<float>{10, 10, 10, 10}));
  CtlBtnBox box = {};
  FrameSendMessage(square, CTLBTN_MSG_GET_BOX, nullptr, &box);
  EXPECT_EQ((std::vector<float>{box.width, box.height, box.gap}),
            (std::vector<float>{32, 32, 8}));
  // Pushed by a press of the left button over it.
  FrameMouseMsg press = {0, 0, 5, 5, 1, 1, 0};
  IFrame::Send(IFrame::FromId(square), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  ASSERT_EQ(CtlGetMsg73(square), 1u);
  EXPECT_EQ(Borders(square), (std::vector<float>{12, 8, 8, 12}));
  // A page button of the candidate window the same way, by 2 around 4.
  u32 next = FrameCreate(parent, CTLBTN_STYLE_NO_BOX, 2, &UiCtlImePageNextProc, nullptr, nullptr);
  Place(next, 100, 10, 30, 30);
  IFrame::Send(IFrame::FromId(next), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  ASSERT_EQ(CtlGetMsg73(next), 1u);
  EXPECT_EQ(Borders(next), (std::vector<float>{6, 2, 2, 6}));
}

class UiEditBoxGoldenTest : public uictltest::SkinGoldenTest {
 protected:
  u32 Edit(u32 childId, float y) {
    u32 edit = FrameCreate(desk, 0, childId, &UiCtlEditProc, nullptr, nullptr);
    Place(edit, 4, y, 120, 24);
    return edit;
  }
};

TEST_F(UiEditBoxGoldenTest, AFocusedFieldWithItsCaret) {
  if (IsSkipped())
    return;
  u32 idle = Edit(1, 34);
  CtlEditSetText(idle, u"Idle");
  u32 focused = Edit(2, 4);
  CtlEditSetText(focused, u"Typed");
  FrameSetFocus(focused);
  CtlEditSetSelection(focused, 3, 3);
  Settle();
  ExpectPicture("skin_edit_focused", 128, 64);
}

TEST_F(UiEditBoxGoldenTest, AnEmptyFocusedFieldUsesTheHighlightArtUntilTyping) {
  if (IsSkipped())
    return;
  u32 edit = Edit(1, 20);
  Settle();
  float r[4];
  FrameGetRect(r, edit);
  ASSERT_GT(r[2], r[0]);
  const float fillX = r[2] - 12, midY = (r[1] + r[3]) / 2;
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF202830u);  // 134716: not focused
  FrameSetFocus(edit);
  Settle();
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF303820u);  // 134717: focused and empty
  const u32 key[3] = {100, 0, 0};
  const u32 letter[3] = {u'a', 0, 0};
  IFrame::KeyDown(key);
  IFrame::KeyChar(letter);
  IFrame::KeyUp(key);
  ASSERT_EQ(CtlEditGetLength(edit), 1u);
  Settle();
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF202830u);  // one letter typed: 134716
  // The text turns grey with the field disabled.
  const float text[4] = {r[0] + 6, r[1] + 3, r[0] + 30, r[3] - 3};
  CtlEditSetText(edit, u"Word");
  FrameSetFocus(0);
  Settle();
  EXPECT_GT(Brightest(text), 0xC0u);
  FrameEnable(edit, false);
  Settle();
  EXPECT_LE(Brightest(text), 0xA0u);
  EXPECT_GT(Brightest(text), 0x60u);
}

}  // namespace
