// The game's boxes: borders by class and flags, the tip box's close box and
// colour, the caption strip's text settings, the spaced heading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

class UiBoxTest : public CtlTextFixture {
 protected:
  static std::vector<float> Borders(u32 f) {
    float b[4];
    FrameGetBorderMetrics(b, f);
    return {b[0], b[1], b[2], b[3]};
  }
  // A 200 x 100 test frame with a box class stacked on it.
  u32 Stacked(FrameProc proc, u32 flags) {
    u32 f = FrameCreate(parent, 0, 1, &TestProc, nullptr, nullptr);
    FrameAddClass(f, proc, flags);
    Place(f, 10, 10, 200, 100);
    return f;
  }
  u32 Text(FrameProc proc, u32 styles) {
    const std::u16string label = Coded(1);
    u32 f = FrameCreate(parent, styles, 2, proc, const_cast<char16_t*>(label.c_str()), nullptr);
    Place(f, 10, 10, 200, 40);
    return f;
  }
};

TEST_F(UiBoxTest, BordersByClassAndFlags) {
  struct Case {
    const char* name;
    FrameProc proc;
    u32 flags;
    std::vector<float> borders;
  };
  const Case cases[] = {
      {"tip box", &UiCtlTipProc, 0, {7, 9, 7, 9}},
      {"tip box with close box", &UiCtlTipProc, UI_TIP_FLAG_CLOSE, {7, 9, 7, 20}},
      {"panel", &UiCtlPanelProc, 0, {6, 4, 6, 4}},
      {"panel, art 2", &UiCtlPanelProc, UI_PANEL_FLAG_ART_2, {6, 4, 6, 4}},
      {"panel, art 4, tinted", &UiCtlPanelProc, UI_PANEL_FLAG_ART_4 | UI_PANEL_FLAG_TINT,
       {6, 4, 6, 4}},
      {"panel, art 8", &UiCtlPanelProc, UI_PANEL_FLAG_ART_8, {4, 9, 4, 10}},
      {"panel, art 8 over art 2", &UiCtlPanelProc, UI_PANEL_FLAG_ART_8 | UI_PANEL_FLAG_ART_2,
       {4, 9, 4, 10}},
      // An overlay leaves the borders to the classes below (the test
      // frame's none).
      {"overlay panel", &UiCtlPanelProc, UI_PANEL_FLAG_OVERLAY | UI_PANEL_FLAG_ART_8,
       {0, 0, 0, 0}},
      {"page panel", &UiCtlPagePanelProc, 0, {8, 8, 8, 12}},
  };
  for (const Case& c : cases) {
    u32 f = Stacked(c.proc, c.flags);
    EXPECT_EQ(Borders(f), c.borders) << c.name;
    FrameDestroy(f);
  }
}

TEST_F(UiBoxTest, TheTipBoxCloseBoxAnswersItsHitCode) {
  struct Case {
    u32 flags;
    float x, y;
    u32 code;
  };
  // The close box of a 200 x 100 box: x 180..196, y 80..96.
  const Case cases[] = {
      {UI_TIP_FLAG_CLOSE, 180, 80, FRAME_NC_CLOSE},
      {UI_TIP_FLAG_CLOSE, 195.5f, 95.5f, FRAME_NC_CLOSE},
      {UI_TIP_FLAG_CLOSE, 196, 90, FRAME_NC_CLIENT},
      {UI_TIP_FLAG_CLOSE, 190, 96, FRAME_NC_CLIENT},
      {UI_TIP_FLAG_CLOSE, 179, 90, FRAME_NC_CLIENT},
      {0, 190, 90, FRAME_NC_CLIENT},  // no close box
  };
  u32 f = Stacked(&UiCtlTipProc, 0);
  for (const Case& c : cases) {
    u32 element = FRAME_NC_CLIENT;
    FrameHitTestMsg hit = {{c.x, c.y}, {200, 100}, &element};
    unsigned_ptr word = 0;
    FrameMsgHeader hdr = {f, FRAME_MSG_HIT_TEST, &word, 0, c.flags, 1};
    UiCtlTipProc(&hdr, &hit, nullptr);
    EXPECT_EQ(element, c.code) << c.flags << " " << c.x << "," << c.y;
  }
}

TEST_F(UiBoxTest, TheTipBoxRedrawsOnlyForANewColour) {
  u32 f = Stacked(&UiCtlTipProc, 0);
  FrameAddClass(f, &RebuildSpyProc, 0);
  Redraw();
  Rebuilds().clear();
  for (u32 colour : {0x80102030u, 0x80102030u, 0u}) {
    FrameSendMessage(f, UI_TIP_MSG_SET_COLOR, FrameMsgValue(colour), nullptr);
    Redraw();
  }
  // The second message repeats the colour: two rebuilds of every layer.
  EXPECT_EQ(Rebuilds(), (std::vector<u32>{0x3FF, 0x3FF}));
  // A colour with alpha adds the backdrop to layer 0; none leaves it empty.
  FrameSendMessage(f, UI_TIP_MSG_SET_COLOR, FrameMsgValue(0x80102030), nullptr);
  Redraw();
  const HGrModel* models = nullptr;
  EXPECT_EQ(FrameGetContentModels(f, 0, &models), 1u);
  FrameSendMessage(f, UI_TIP_MSG_SET_COLOR, FrameMsgValue(0), nullptr);
  Redraw();
  EXPECT_EQ(FrameGetContentModels(f, 0, &models), 0u);
  EXPECT_EQ(FrameGetContentModels(f, 1, &models), 1u);  // the box's art either way
}

TEST_F(UiBoxTest, TheCaptionStripSetsItsTextLook) {
  u32 f = Text(&UiCtlTitleProc, 0);
  u32 colour = 0;
  FrameSendMessage(f, CTLTEXT_MSG_GET_COLOR, nullptr, &colour);
  EXPECT_EQ(colour, 0xFFFFFFFFu);
  EXPECT_EQ(FrameGetTextStyle(f), 8u);
  EXPECT_EQ(Borders(f), (std::vector<float>{12, 8, 12, 8}));
}

TEST_F(UiBoxTest, ASpacedHeadingHasHalfALineAboveAndBelow) {
  u32 plain = Text(&UiCtlHeadingProc, 0);
  u32 spaced = Text(&UiCtlHeadingProc, UI_HEADING_STYLE_SPACED);
  EXPECT_EQ(FrameGetTextStyle(spaced), 8u);
  const float half = FrameGetLineHeight(spaced) / 2;
  ASSERT_GT(half, 0);
  const std::vector<float> base = Borders(plain);
  const std::vector<float> b = Borders(spaced);
  EXPECT_EQ(b[0], base[0]);
  EXPECT_EQ(b[2], base[2]);
  EXPECT_EQ(b[1], half);
  EXPECT_EQ(b[3], half);
}

TEST_F(UiBoxTest, SharedArtListsAreMadeOnce) {
  u32 f = Stacked(&UiCtlTipProc, UI_TIP_FLAG_CLOSE);
  unsigned_ptr word = 0;
  FrameMsgHeader hdr = {f, FRAME_MSG_CLASS_INIT, &word, 0, 0, 1};
  EXPECT_ASSERT(UiCtlTipProc(&hdr, nullptr, nullptr), "!s_closeImgList");
  // An edit field brings the edit box class and its caret material.
  u32 edit = FrameCreate(parent, 0, 3, &UiCtlEditProc, nullptr, nullptr);
  ASSERT_TRUE(FrameHasClass(edit, &UiCtlEditBoxProc));
  EXPECT_ASSERT(UiCtlEditBoxProc(&hdr, nullptr, nullptr), "!s_editCaretMaterial");
}

using UiBoxGoldenTest = uictltest::SkinGoldenTest;

TEST_F(UiBoxGoldenTest, ATipBoxWithAColourHasItsOwnArt) {
  if (IsSkipped())
    return;
  u32 tip = FrameCreate(desk, 0, 1, &TestProc, nullptr, nullptr);
  FrameAddClass(tip, &UiCtlTipProc, 0);
  Place(tip, 4, 4, 80, 60);
  Settle();
  EXPECT_EQ(PixelAt(44, 34), 0xFF204020u);  // no colour: art 143005
  FrameSendMessage(tip, UI_TIP_MSG_SET_COLOR, FrameMsgValue(0xFF306090), nullptr);
  Settle();
  EXPECT_EQ(PixelAt(44, 34), 0xFF402020u);  // art 284000
  FrameSendMessage(tip, UI_TIP_MSG_SET_COLOR, FrameMsgValue(0x00306090), nullptr);
  Settle();
  EXPECT_EQ(PixelAt(44, 34), 0xFF204020u);  // a colour without alpha is none
}

}  // namespace
