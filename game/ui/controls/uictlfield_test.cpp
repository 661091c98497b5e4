// The game's fields: the edit box on every edit field, the auto-complete
// pop-up's look and its borders turned over when it opens upward, the
// slider's metrics and picture, the page control's tabs and panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltextsel.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

class UiFieldTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override {
    return {{1, {u"Alpha"}}, {2, {u"alpine"}}, {3, {u"Beta"}}};
  }
  static std::vector<float> Borders(u32 f) {
    float b[4];
    FrameGetBorderMetrics(b, f);
    return {b[0], b[1], b[2], b[3]};
  }
  // An auto-complete field at the height y of the 400 x 300 parent, with
  // "A" typed and its candidates open.
  u32 AutoComplete(float y) {
    u32 edit = FrameCreate(parent, 0, 1, &UiCtlAutoCompleteProc, nullptr, nullptr);
    Place(edit, 10, y, 200, 24);
    FrameLayoutPass();
    std::u16string words;
    for (u32 id : {1u, 2u, 3u}) {
      words += Coded(id);
      words.push_back(u'\0');
    }
    CtlEditAcSetWords(edit, words.data(), u32(words.size()));
    FrameSetFocus(edit);
    Type(u"A");
    Finish();
    Redraw();
    Redraw();
    return edit;
  }
};

TEST_F(UiFieldTest, EveryGameEditFieldCarriesTheEditBox) {
  for (FrameProc proc : {&UiCtlEditProc, &UiCtlAutoCompleteProc}) {
    u32 edit = FrameCreate(parent, 0, 1, proc, nullptr, nullptr);
    EXPECT_TRUE(FrameHasClass(edit, &UiCtlEditBoxProc));
    EXPECT_EQ(Borders(edit), (std::vector<float>{6, 3, 6, 3}));
    FrameDestroy(edit);
  }
}

TEST_F(UiFieldTest, TheAutoCompletePopUpTurnsItsBordersOverWhenItOpensUpward) {
  CtlEditAcParams p = {};
  u32 probe = FrameCreate(parent, 0, 2, &UiCtlAutoCompleteProc, nullptr, nullptr);
  FrameSendMessage(probe, CTL_EDITAC_MSG_PARAMS, nullptr, &p);
  EXPECT_EQ(p.itemProc, &UiCtlSelectableTextProc);
  EXPECT_EQ(p.listProc, &UiCtlAutoPopupProc);
  EXPECT_EQ((std::vector<float>{p.xOffset, p.extraWidth, p.gapAbove, p.yOffset, p.maxHeight}),
            (std::vector<float>{1, -1, 0, 0, 100}));
  FrameDestroy(probe);
  struct Case {
    const char* name;
    float y;
    std::vector<float> borders;
  };
  const Case cases[] = {
      {"below the field", 200, {4, 4, 4, 2}},
      {"above the field at the screen's bottom", 0, {4, 2, 4, 4}},
  };
  for (const Case& c : cases) {
    u32 edit = AutoComplete(c.y);
    const u32 popup = FrameGetChild(edit, CHILD_CANDIDATE_LIST);
    ASSERT_TRUE(popup) << c.name;
    EXPECT_TRUE(FrameHasClass(popup, &UiCtlViewProc)) << c.name;
    EXPECT_EQ(Borders(popup), c.borders) << c.name;
    FrameDestroy(edit);
  }
}

TEST_F(UiFieldTest, TheSliderAsksForTheGameMetrics) {
  const s32 range[2] = {0, 10};
  u32 slider = FrameCreate(parent, 0, 1, &UiCtlSliderProc, const_cast<s32*>(range), nullptr);
  CtlSliderMetrics m = {};
  FrameSendMessage(slider, CTL_SLIDER_MSG_METRICS, nullptr, &m);
  EXPECT_EQ((std::vector<float>{m.trackThickness, m.thumbHeight, m.thumbWidth}),
            (std::vector<float>{16, 32, 32}));
  FrameAddClass(slider, &RebuildSpyProc, 0);
  Place(slider, 10, 10, 200, 32);
  Redraw();
  Rebuilds().clear();
  FrameEnable(slider, false);
  Redraw();
  ASSERT_EQ(Rebuilds().size(), 1u);
  EXPECT_EQ(Rebuilds()[0], 0x3FFu);  // every layer: track and thumb change art
}

TEST_F(UiFieldTest, PagesGetTheGamePanelAndTabs) {
  u32 pages = FrameCreate(parent, 0, 1, &UiCtlPageProc, nullptr, nullptr);
  Place(pages, 10, 10, 300, 200);
  EXPECT_EQ(Borders(pages), (std::vector<float>{0, 0, 0, 0}));
  const std::u16string first = Coded(1), second = Coded(3);
  const u32 page0 = CtlPageAddPage(pages, first.c_str(), 0, 0, &TestProc, nullptr);
  const u32 page1 = CtlPageAddPage(pages, second.c_str(), 0, 1, &TestProc, nullptr);
  Finish();
  FrameLayoutPass();
  for (u32 page : {page0, page1}) {
    EXPECT_TRUE(FrameHasClass(page, &UiCtlPagePanelProc));
    EXPECT_EQ(Borders(page), (std::vector<float>{8, 8, 8, 12}));
  }
  // The chosen tab (the first page's) stands 2 units taller.
  const u32 tab0 = FrameGetChild(pages, ~0u), tab1 = FrameGetChild(pages, ~1u);
  ASSERT_TRUE(tab0 && tab1);
  EXPECT_TRUE(FrameHasClass(tab0, &UiCtlTabBtnProc));
  EXPECT_EQ(Borders(tab0), (std::vector<float>{16, 4, 16, 12}));
  EXPECT_EQ(Borders(tab1), (std::vector<float>{16, 2, 16, 14}));
  // The game look has a tab row; a single hidden tab asks for none.
  for (u32 singleTab : {0u, 1u}) {
    CtlPageMetrics m = {};
    FrameSendMessage(pages, CTL_PAGE_MSG_METRICS, FrameMsgValue(singleTab), &m);
    EXPECT_EQ(m.pageClass, singleTab ? nullptr : &UiCtlPagePanelProc);
    EXPECT_EQ(m.tabClass, singleTab ? nullptr : &UiCtlTabBtnProc);
    EXPECT_EQ((std::vector<float>{m.leftMargin, m.tabSpacing, m.pageGap, m.tabHeight,
                                  m.minTabWidth}),
              (singleTab ? std::vector<float>{0, 0, 0, 0, 0}
                         : std::vector<float>{8, 0, -2, 26, 0}));
  }
}

using UiFieldGoldenTest = uictltest::SkinGoldenTest;

TEST_F(UiFieldGoldenTest, TheAutoCompletePopUpShowsItsArtBelowAndAboveItsField) {
  if (IsSkipped())
    return;
  std::u16string words;
  for (u32 id : {1u, 2u, 3u}) {
    words += TextEncode(id);
    words.push_back(u'\0');
  }
  // Below a field high on the screen, and above one at its bottom.
  for (float y : {300.0f, 0.0f}) {
    u32 edit = FrameCreate(desk, 0, 1, &UiCtlAutoCompleteProc, nullptr, nullptr);
    Place(edit, 4, y, 120, 24);
    CtlEditAcSetWords(edit, words.data(), u32(words.size()));
    FrameSetFocus(edit);
    Settle();
    const u32 key[3] = {100, 0, 0};
    const u32 letter[3] = {u'L', 0, 0};
    IFrame::KeyDown(key);
    IFrame::KeyChar(letter);
    IFrame::KeyUp(key);
    Settle();
    const u32 popup = FrameGetChild(edit, CHILD_CANDIDATE_LIST);
    ASSERT_TRUE(popup) << y;
    float r[4], field[4];
    FrameGetRect(r, popup);
    FrameGetRect(field, edit);
    ASSERT_GT(r[3], r[1]) << y;
    EXPECT_EQ(r[1] + r[3] > field[1] + field[3], y == 0) << "opens upward at " << y;
    // The fill of art 142998 at the pop-up's right end, past the text.
    EXPECT_EQ(PixelAt(r[2] - 12, (r[1] + r[3]) / 2), 0xFF283848u) << y;
    FrameDestroy(edit);
  }
}

TEST_F(UiFieldGoldenTest, ASliderAtThreeOfTen) {
  if (IsSkipped())
    return;
  const s32 range[2] = {0, 10};
  u32 slider = FrameCreate(desk, 0, 1, &UiCtlSliderProc, const_cast<s32*>(range), nullptr);
  Place(slider, 4, 4, 120, 32);
  FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(3), nullptr);
  Settle();
  ExpectPicture("skin_slider", 120, 36);
}

}  // namespace
