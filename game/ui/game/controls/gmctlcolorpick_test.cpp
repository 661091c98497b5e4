// The colour picker: the grid of swatches, the look of a swatch by state,
// its scale spring, the picker's messages with their refusals, and a
// golden picture of a palette with the first-swatch flag and a selection.
#include "game/ui/game/controls/gmctlcolorpick.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "game/ui/controls/uictlanimsel.h"
#include "game/ui/controls/uictltest_util.h"
#include "tools/testing/qvtest.h"

namespace gmctlcolorpick_test {

TEST(GmCtlColorPick, SwatchesFillTheirGridFromTheTop) {
  struct Case {
    u32 count, rows;
    float w, h;
    u32 j;
    float x, y, side;
  };
  // Eight colours in two rows: four columns of squares as large as the
  // smaller of width / 4 and height / 2, the first row at the top.
  for (const Case& c : std::vector<Case>{{8, 2, 200, 60, 0, 0, 30, 30},
                                         {8, 2, 200, 60, 3, 90, 30, 30},
                                         {8, 2, 200, 60, 4, 0, 0, 30},
                                         {8, 2, 200, 60, 7, 90, 0, 30},
                                         {8, 2, 100, 100, 0, 0, 75, 25},
                                         {8, 2, 100, 100, 5, 25, 50, 25},
                                         {5, 2, 90, 60, 3, 0, 0, 30},  // three columns
                                         {3, 4, 40, 200, 2, 0, 80, 40}}) {
    float pos[2] = {-1, -1}, size[2] = {-1, -1};
    ASSERT_TRUE(GmCtlColorPickSwatchRect(c.count, c.rows, c.w, c.h, c.j, pos, size))
        << c.count << " " << c.j;
    EXPECT_FLOAT_EQ(pos[0], c.x) << c.count << " " << c.j;
    EXPECT_FLOAT_EQ(pos[1], c.y) << c.count << " " << c.j;
    EXPECT_FLOAT_EQ(size[0], c.side);
    EXPECT_FLOAT_EQ(size[1], c.side);
  }
}

TEST(GmCtlColorPick, NothingToPlaceWithoutRowsColoursOrArea) {
  struct Case {
    u32 count, rows;
    float w, h;
    u32 j;
  };
  for (const Case& c : std::vector<Case>{{8, 0, 200, 60, 0},
                                         {0, 2, 200, 60, 0},
                                         {0, 0, 200, 60, 0},
                                         {8, 2, 0, 60, 0},
                                         {8, 2, 200, 0, 0},
                                         {8, 2, 200, 60, 8}}) {
    float pos[2] = {-1, -1}, size[2] = {-1, -1};
    EXPECT_FALSE(GmCtlColorPickSwatchRect(c.count, c.rows, c.w, c.h, c.j, pos, size))
        << c.count << " " << c.rows << " " << c.w << " " << c.h << " " << c.j;
    EXPECT_EQ(pos[0], -1);
  }
}

TEST(GmCtlColorPick, SwatchLookByState) {
  struct Case {
    bool active, hover;
    bool ring;
    s32 layer;
    u32 cell;
    float target;
  };
  for (const Case& c : std::vector<Case>{{true, false, true, 1, 2, 1.0f},
                                         {true, true, true, 1, 2, 1.0f},
                                         {false, true, false, 1, 2, 1.0f},
                                         {false, false, false, 0, 0, 0.85f}}) {
    const GmCtlColorSwatchLook look = GmCtlColorSwatchLookOf(c.active, c.hover);
    EXPECT_EQ(look.ring, c.ring) << c.active << c.hover;
    EXPECT_EQ(look.layer, c.layer) << c.active << c.hover;
    EXPECT_EQ(look.frameCell, c.cell) << c.active << c.hover;
    EXPECT_FLOAT_EQ(look.target, c.target) << c.active << c.hover;
  }
}

TEST(GmCtlColorPick, SwatchSpringSettlesAtItsTarget) {
  struct Case {
    float from, to, dt;
  };
  for (const Case& c : std::vector<Case>{{0.85f, 1.0f, 1.0f / 60},
                                         {1.0f, 0.85f, 1.0f / 60},
                                         {0.85f, 1.0f, 0.25f},
                                         {0.85f, 1.0f, 1e-4f}}) {
    MathSmooth1 s = {GM_CTL_COLOR_SWATCH_SMOOTH_TIME, c.from, c.to, 0};
    int steps = 0;
    const float low = std::min(c.from, c.to), high = std::max(c.from, c.to);
    while (GmCtlColorSwatchStep(&s, c.dt) && steps < 100000) {
      ++steps;
      // Critically damped: never past the target.
      ASSERT_GE(s.value, low) << c.from << " -> " << c.to;
      ASSERT_LE(s.value, high) << c.from << " -> " << c.to;
    }
    EXPECT_LT(steps, 100000) << c.from << " -> " << c.to << " never settles";
    EXPECT_EQ(s.value, c.to);
    EXPECT_EQ(s.velocity, 0);
    // At rest nothing moves and nothing is drawn again.
    EXPECT_FALSE(GmCtlColorSwatchStep(&s, c.dt));
  }
}

TEST(GmCtlColorPick, SelectionRingWidthAndSpeedByStyle) {
  EXPECT_FLOAT_EQ(UiCtlAnimSelectionWidth(0), 10.0f / 77);
  EXPECT_FLOAT_EQ(UiCtlAnimSelectionWidth(UI_ANIM_SELECTION_STYLE_THIN), 4.0f / 77);
  EXPECT_FLOAT_EQ(UiCtlAnimSelectionSpeed(0), 0.5f);
  EXPECT_FLOAT_EQ(UiCtlAnimSelectionSpeed(UI_ANIM_SELECTION_STYLE_THIN), 0.2f);
  struct Case {
    float offset, speed, elapsed, want;
  };
  for (const Case& c : std::vector<Case>{{0, 0.5f, 1, 0.5f},
                                         {0.75f, 0.5f, 1, 0.25f},
                                         {0.9f, 0.2f, 0.5f, 0},
                                         {0.5f, 0.5f, 0, 0.5f}}) {
    const float got = UiCtlAnimSelectionAdvance(c.offset, c.speed, c.elapsed);
    EXPECT_NEAR(got, c.want, 1e-6f) << c.offset << " " << c.elapsed;
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 1);
  }
}

// Packed item colours of distinct hues at full saturation (fields: value 0,
// saturation 14 of 31, hue h of 31, contrast 2 of 3 (1.0), brightness 3 of
// 3 (0)).
u32 Hue(u32 h) {
  return (3u << 14) | (2u << 12) | (h << 7) | (14u << 2);
}

std::vector<u32> EightHues() {
  std::vector<u32> colours;
  for (u32 i = 0; i < 8; ++i)
    colours.push_back(Hue(i * 4));
  return colours;
}

class GmCtlColorPickTest : public ctltest::CtlTextFixture {
 protected:
  u32 Make(u32 count, u32 rows, u32 first, s32 selected, float w = 200, float h = 60) {
    m_colours = EightHues();
    m_colours.resize(std::max<u32>(count, 1), Hue(1));
    const GmCtlColorPickCreate create = {m_colours.data(), 0, first, count, rows, selected};
    const u32 f = FrameCreate(parent, 0, 5, &GmCtlColorPickProc,
                              const_cast<GmCtlColorPickCreate*>(&create), nullptr);
    Place(f, 10, 10, w, h);
    Redraw();
    return f;
  }
  static s32 Selected(u32 picker) {
    s32 value = 0x7EAD;
    FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_GET_SELECTED, nullptr, &value);
    return value;
  }
  static std::vector<u32> Checked(u32 picker, u32 count) {
    std::vector<u32> checked;
    for (u32 i = 0; i < count; ++i)
      if (CtlGetMsg72(FrameGetChild(picker, i)))
        checked.push_back(i);
    return checked;
  }
  static u32 Models(u32 frame, u32 layer) {
    const HGrModel* models = nullptr;
    return FrameGetContentModels(frame, layer, &models);
  }
  std::vector<u32> m_colours;
};

TEST_F(GmCtlColorPickTest, EightColoursInTwoRowsOfFourSquares) {
  const u32 picker = Make(8, 2, 0, 2);
  for (u32 j = 0; j < 8; ++j) {
    const u32 swatch = FrameGetChild(picker, j);
    ASSERT_NE(swatch, 0u) << j;
    EXPECT_TRUE(FrameIsVisible(swatch)) << j;
    const float x = 10 + float(j % 4) * 30, y = 10 + (j < 4 ? 30.0f : 0.0f);
    EXPECT_EQ(frametest::Rect(swatch), (std::vector<float>{x, y, x + 30, y + 30})) << j;
  }
  EXPECT_EQ(FrameGetChild(picker, 8), 0u);
  EXPECT_EQ(Selected(picker), 2);
  EXPECT_EQ(Checked(picker, 8), std::vector<u32>{2});
  // The chosen swatch shows its ring, the others keep it hidden.
  const u32 ring = FrameGetChild(FrameGetChild(picker, 2), GM_CTL_COLOR_SWATCH_CHILD_SELECTION);
  EXPECT_TRUE(FrameIsVisible(ring));
  EXPECT_EQ(frametest::Rect(ring), frametest::Rect(FrameGetChild(picker, 2)));
  Redraw();
  EXPECT_EQ(Models(ring, UI_ANIM_SELECTION_LAYER), 1u);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(FrameGetChild(picker, 1), 0)));
}

TEST_F(GmCtlColorPickTest, TheFirstSwatchFlagShowsOnlyAFrame) {
  struct Case {
    u32 first;
    u32 swatch;
    u32 colourModels;
  };
  for (const Case& c : std::vector<Case>{{1, 0, 0}, {1, 1, 1}, {0, 0, 1}}) {
    const u32 picker = Make(8, 2, c.first, -1);
    const u32 swatch = FrameGetChild(picker, c.swatch);
    EXPECT_EQ(Models(swatch, 0), c.colourModels) << c.first << " " << c.swatch;
    EXPECT_EQ(Models(swatch, 1), 1u) << c.first << " " << c.swatch << ": the frame";
    FrameDestroy(picker);
  }
}

TEST_F(GmCtlColorPickTest, SelectingClicksTheSwatchAndTellsTheOwner) {
  const u32 picker = Make(8, 2, 0, -1);
  EXPECT_EQ(Selected(picker), -1);
  ctltest::NotifyLog().clear();
  FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_SELECT, FrameMsgValue(5), nullptr);
  EXPECT_EQ(Selected(picker), 5);
  EXPECT_EQ(Checked(picker, 8), std::vector<u32>{5});
  EXPECT_EQ(ctltest::NotifyLog(),
            (std::vector<ctltest::Notified>{{picker, GM_CTL_COLOR_PICK_NOTIFY_PICKED, 5}}));
  // Another swatch's own click moves the choice; radio siblings uncheck.
  ctltest::NotifyLog().clear();
  FrameSendMessage(FrameGetChild(picker, 1), CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(Selected(picker), 1);
  EXPECT_EQ(Checked(picker, 8), std::vector<u32>{1});
  EXPECT_EQ(ctltest::NotifyLog(),
            (std::vector<ctltest::Notified>{{picker, GM_CTL_COLOR_PICK_NOTIFY_PICKED, 1}}));
}

TEST_F(GmCtlColorPickTest, AnIndexOutsideThePaletteIsRefusedAndLogged) {
  const u32 picker = Make(8, 2, 0, 3);
  ctltest::NotifyLog().clear();
  frametest::LogStore().clear();
  for (u32 index : {8u, 9u, 0xFFFFFFFFu}) {
    FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_SELECT, FrameMsgValue(index), nullptr);
    EXPECT_EQ(Selected(picker), 3) << index;
  }
  EXPECT_EQ(Checked(picker, 8), std::vector<u32>{3});
  EXPECT_TRUE(ctltest::NotifyLog().empty());
  u32 refusals = 0;
  for (const std::u16string& line : frametest::LogLines())
    refusals += frametest::Narrow(line).find("refused") != std::string::npos;
  EXPECT_EQ(refusals, 3u);
}

TEST_F(GmCtlColorPickTest, ANewPaletteMovesTheMark) {
  const u32 picker = Make(8, 2, 0, 3);
  std::vector<u32> colours = EightHues();
  std::reverse(colours.begin(), colours.end());
  struct Case {
    s32 selected;
    s32 want;
    std::vector<u32> checked;
  };
  for (const Case& c : std::vector<Case>{{6, 6, {6}}, {-1, -1, {}}, {8, -1, {}}, {0, 0, {0}}}) {
    const GmCtlColorPickColors palette = {colours.data(), c.selected};
    FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_SET_COLORS,
                     const_cast<GmCtlColorPickColors*>(&palette), nullptr);
    EXPECT_EQ(Selected(picker), c.want) << c.selected;
    EXPECT_EQ(Checked(picker, 8), c.checked) << c.selected;
  }
}

TEST_F(GmCtlColorPickTest, NoRowsOrNoColoursDrawNothing) {
  struct Case {
    u32 count, rows;
    float w, h;
  };
  for (const Case& c : std::vector<Case>{{8, 0, 200, 60}, {0, 2, 200, 60}, {0, 0, 200, 60},
                                         {8, 2, 0, 60}}) {
    const u32 picker = Make(c.count, c.rows, 0, -1, c.w, c.h);
    for (u32 j = 0; j < c.count; ++j) {
      const u32 swatch = FrameGetChild(picker, j);
      EXPECT_FALSE(FrameIsShown(swatch)) << c.count << " " << c.rows << " " << j;
      EXPECT_EQ(Models(swatch, 0) + Models(swatch, 1), 0u) << c.count << " " << c.rows;
    }
    EXPECT_EQ(Models(picker, 0), 0u);
    FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_SELECT, FrameMsgValue(0), nullptr);
    EXPECT_EQ(Selected(picker), c.count ? 0 : -1) << c.count << " " << c.rows;
    FrameDestroy(picker);
  }
}

TEST_F(GmCtlColorPickTest, TheChosenSwatchLiesAboveItsNeighbours) {
  const u32 picker = Make(8, 2, 0, 4);
  const u32 chosen = FrameGetChild(picker, 4);
  const u32 other = FrameGetChild(picker, 0);
  // The chosen swatch lies above its neighbours while it springs to its
  // full size.
  for (int i = 0; i < 120; ++i) {
    FrameTick(16);
    Redraw();
  }
  EXPECT_EQ(FrameGetChild(picker, 4), chosen);
  const HGrModel* models = nullptr;
  ASSERT_EQ(FrameGetContentModels(chosen, 1, &models), 1u);
  ASSERT_EQ(FrameGetContentModels(other, 1, &models), 1u);
  EXPECT_GT(FrameGetDrawingNumber(chosen), FrameGetDrawingNumber(other));
}

// ---- golden picture ----

std::vector<uictltest::ArtPicture> PickerArt() {
  return {
      // Frame, unused, highlighted frame, face (a red that the hues turn).
      {GM_CTL_COLOR_PICK_ART,
       128,
       32,
       {0xFFA0A0A0, 0xFF000000, 0xFFFFD040, 0xFFD04040},
       {0x00000000, 0x00000000, 0x00000000, 0xFFD04040},
       32},
      {UI_ANIM_SELECTION_ART, 64, 64, {0xFFFFF8E0}, {0xFFF0C060}},
  };
}

class GmCtlColorPickGoldenTest : public ctltest::CtlGoldenTest {
 protected:
  void SetUp() override {
    m_art = std::make_unique<uictltest::ArtArchive>(m_io, PickerArt());
    ASSERT_TRUE(m_art->Open());
    ctltest::CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    ctltest::CtlGoldenTest::TearDown();
    m_art.reset();
    m_io.RunAll();
  }
  ExeIoTest::CTestIo m_io;
  std::unique_ptr<uictltest::ArtArchive> m_art;
};

TEST_F(GmCtlColorPickGoldenTest, PaletteWithoutColourFirstAndAChoice) {
  if (IsSkipped())
    return;
  // Two rows of four: the first swatch only a frame (a choice without
  // colour), the third chosen, grown to its full size and ringed.
  const std::vector<u32> colours = EightHues();
  const GmCtlColorPickCreate create = {colours.data(), 0, 1, 8, 2, 2};
  const u32 picker = FrameCreate(desk, 0, 1, &GmCtlColorPickProc,
                                 const_cast<GmCtlColorPickCreate*>(&create), nullptr);
  Place(picker, 4, 4, 128, 64);
  for (int i = 0; i < 60; ++i) {
    m_io.RunAll();
    FrameTick(16);
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
  }
  ASSERT_TRUE(FrameIsValid(picker));
  ExpectPicture("color_picker", 140, 76);
}

}  // namespace gmctlcolorpick_test
