// The progress bar skins: their curves and fill edges, the action bar's
// pulses and cross-fades on the simulated tick, the statistic bar's fill
// sources, rate arrows that stay inside their rectangle, the colour and skin
// checks, and a golden picture of the four skins.
#include "game/ui/controls/uictlprogress.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlprogress.h"
#include "game/ui/controls/uictltest_util.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 ACTION_FILL_0 = 0xFF4080F0;  // the fill colour of art 205419

TEST(UiCtlProgressCurves, SmoothFallBlendAndFillEdge) {
  struct Fall {
    float a, b, want;
  };
  for (const Fall& c : std::vector<Fall>{{0, 0.3f, 1}, {0.3f, 0.3f, 0}, {0.15f, 0.3f, 0.5f},
                                         {1, 0, 1}, {-1, 0.5f, 1}, {2, 0.5f, 0}})
    EXPECT_FLOAT_EQ(UiCtlProgressSmoothFall(c.a, c.b), c.want) << c.a << " of " << c.b;

  struct Blend {
    float remaining;
    u32 want;
  };
  for (const Blend& c : std::vector<Blend>{
           {0, 0xFFFFFFFF}, {0.5f, 0x80000000}, {0.25f, 0xBF7F7F7F}, {1, 0x80000000}})
    EXPECT_EQ(UiCtlProgressBlend(0x80000000, 0xFFFFFFFF, c.remaining), c.want) << c.remaining;

  struct Edge {
    u32 value, maximum;
    float capSpan, want;
  };
  for (const Edge& c : std::vector<Edge>{{50, 100, 6, 57},  // 10 + floor(0.5 * 94)
                                         {1, 3, 0, 43},     // rounded down from 43.33
                                         {7, 0, 6, 10},     // a maximum of 0: empty
                                         {300, 100, 0, 110},
                                         {0, 100, 0, 10}})
    EXPECT_FLOAT_EQ(UiCtlProgressFillRight(10, 100, c.value, c.maximum, c.capSpan), c.want)
        << c.value << " / " << c.maximum;
}

TEST(UiCtlProgressCurves, StatisticFillSourceBySkinAndColour) {
  struct Case {
    u32 skin, colorId, want;
  };
  for (const Case& c : std::vector<Case>{{0, 8, 0}, {6, 8, 6}, {7, 8, 8}, {8, 8, 9}, {9, 8, 18},
                                         {5, 0, 10}, {5, 7, 17}, {4, 3, 18}, {9, 2, 18}})
    EXPECT_EQ(UiCtlProgressStatFillSource(c.skin, c.colorId), c.want)
        << "skin " << c.skin << " colour " << c.colorId;
}

TEST(UiCtlProgressCurves, RateArrowsStayInsideTheirRectangle) {
  // Arrows 16 high are 10 wide; the rectangle's middle is at 100.
  const float wide[4] = {0, 0, 200, 20};
  const float narrow[4] = {95, 0, 125, 20};
  struct Case {
    const float* bounds;
    s32 arrows;
    float textWidth;
    std::vector<float> lefts;
  };
  for (const Case& c : std::vector<Case>{
           {wide, 3, 0, {115, 125, 135}},        // after a gap of 1.5 widths
           {wide, -2, 0, {75, 65}},              // before it, stepping left
           {wide, 2, 40, {130, 140}},            // after the text's half and a width
           {narrow, 2, 0, {95, 105}},            // pulled left to fit
           {narrow, -2, 0, {115, 105}},
           {narrow, 3, 0, {}}}) {                // the first would leave the rectangle
    float out[8][4];
    const u32 n = UiCtlProgressRateArrowRects(c.bounds, c.arrows, 16, c.textWidth, out, 8);
    std::vector<float> lefts;
    for (u32 i = 0; i < n; ++i) {
      lefts.push_back(out[i][0]);
      EXPECT_FLOAT_EQ(out[i][2] - out[i][0], 10);
      EXPECT_FLOAT_EQ(out[i][1], 2);
    }
    EXPECT_EQ(lefts, c.lefts) << c.arrows << " arrows, text " << c.textWidth;
  }
}

class UiProgressTest : public uictltest::SkinGoldenTest {
 protected:
  u32 Bar(FrameProc proc, float y, u32 value, u32 maximum, u32 styles = 0) {
    const u32 f = FrameCreate(desk, styles, 1, proc, nullptr, nullptr);
    Place(f, 4, y, 152, 20);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(maximum), nullptr);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(value), nullptr);
    return f;
  }
  static void Tick(u32 f, float seconds) {
    FrameTickMsg tick = {seconds, seconds};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_TICK, &tick, nullptr);
  }
  static u32 Models(u32 f, u32 layer) {
    FrameLayoutPass();
    FrameContentTick(0);
    const HGrModel* models = nullptr;
    return FrameGetContentModels(f, layer, &models);
  }
};

TEST_F(UiProgressTest, AMaximumOfZeroDrawsAnEmptyFill) {
  if (IsSkipped())
    return;
  struct Case {
    u32 skin, value, maximum;
    bool filled;
  };
  for (const Case& c : std::vector<Case>{
           {0, 5, 0, false}, {0, 5, 10, true}, {4, 5, 0, false}, {4, 5, 10, true}}) {
    const u32 f = Bar(&UiCtlProgressActionProc, 40, c.value, c.maximum);
    FrameSendMessage(f, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(c.skin), nullptr);
    Settle();
    // The left end shows the filled colour only when something is filled;
    // the right end is never filled at half.
    const u32 left = PixelAt(30, 50), right = PixelAt(140, 50);
    if (c.skin == 0)
      EXPECT_EQ(left, c.filled ? ACTION_FILL_0 : 0xFF000000u) << c.value << " of " << c.maximum;
    else
      EXPECT_EQ(left != right, c.filled) << c.value << " of " << c.maximum;
    FrameDestroy(f);
  }
}

TEST_F(UiProgressTest, APulseRisesFallsAndEndsAfterOnePointTwoSeconds) {
  if (IsSkipped())
    return;
  for (u32 pulse : {UI_CTL_PROGRESS_ACTION_MSG_PULSE_0, UI_CTL_PROGRESS_ACTION_MSG_PULSE_1}) {
    const u32 f = Bar(&UiCtlProgressActionProc, 40, 5, 10);
    EXPECT_EQ(Models(f, 9), 0u);
    FrameSendMessage(f, pulse, FrameMsgValue(1), nullptr);
    EXPECT_EQ(Models(f, 9), 1u);
    for (int i = 0; i < 11; ++i)
      Tick(f, 0.1f);
    EXPECT_EQ(Models(f, 9), 1u) << "still running at 1.1 s";
    Tick(f, 0.11f);
    EXPECT_EQ(Models(f, 9), 0u) << "ended after 1.2 s";
    // A new pulse starts over.
    FrameSendMessage(f, pulse, FrameMsgValue(1), nullptr);
    EXPECT_EQ(Models(f, 9), 1u);
    FrameDestroy(f);
  }
}

TEST_F(UiProgressTest, OnlyAChangeBetweenArtSkinsCrossFades) {
  if (IsSkipped())
    return;
  struct Case {
    u32 from, to;
    bool fades;
  };
  for (const Case& c : std::vector<Case>{{4, 0, false}, {0, 1, true}, {3, 2, true},
                                         {1, 4, false}, {2, 2, false}}) {
    const u32 f = Bar(&UiCtlProgressActionProc, 40, 5, 10);
    FrameSendMessage(f, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(c.from), nullptr);
    Tick(f, 1);  // whatever reaching the first skin started is over
    FrameSendMessage(f, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(c.to), nullptr);
    EXPECT_EQ(Models(f, 5), c.fades ? 1u : 0u) << c.from << " -> " << c.to;
    EXPECT_EQ(Models(f, 4), c.to == 4 ? 2u : 1u) << "the new fill is drawn at once";
    Tick(f, 0.29f);
    EXPECT_EQ(Models(f, 5), c.fades ? 1u : 0u) << c.from << " -> " << c.to << " at 0.29 s";
    Tick(f, 0.02f);
    EXPECT_EQ(Models(f, 5), 0u) << c.from << " -> " << c.to << " after 0.3 s";
    FrameDestroy(f);
  }
}

TEST_F(UiProgressTest, ColoursAndSkinsOutOfRangeAreProgrammingErrors) {
  if (IsSkipped())
    return;
  const u32 action = Bar(&UiCtlProgressActionProc, 40, 5, 10);
  EXPECT_ASSERT(FrameSendMessage(action, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(5),
                                 nullptr),
                "skin <= UI_CTL_PROGRESS_ACTION_SKINS");
  const u32 colour = Bar(&UiCtlProgressColorProc, 70, 5, 10);
  EXPECT_ASSERT(FrameSendMessage(colour, UI_CTL_PROGRESS_COLOR_MSG_BORDER, FrameMsgValue(0),
                                 nullptr),
                "borderColor");
  EXPECT_ASSERT(FrameSendMessage(colour, UI_CTL_PROGRESS_COLOR_MSG_FILL, FrameMsgValue(0),
                                 nullptr),
                "fillColor");
  const u32 stat = Bar(&UiCtlProgressStatProc, 100, 5, 10);
  EXPECT_ASSERT(FrameSendMessage(stat, UI_CTL_PROGRESS_STAT_MSG_SKIN, FrameMsgValue(10), nullptr),
                "skin <= UI_CTL_PROGRESS_STAT_SKINS");
  EXPECT_ASSERT(FrameSendMessage(stat, UI_CTL_PROGRESS_STAT_MSG_COLOR, FrameMsgValue(9), nullptr),
                "colorId <= COLOR_IDS");
}

TEST_F(UiProgressTest, TheFourSkins) {
  if (IsSkipped())
    return;
  const u32 action = Bar(&UiCtlProgressActionProc, 72, 6, 10);
  FrameSendMessage(action, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(0), nullptr);
  const u32 colour = Bar(&UiCtlProgressColorProc, 48, 3, 10);
  FrameSendMessage(colour, UI_CTL_PROGRESS_COLOR_MSG_FILL, FrameMsgValue(0xFF40A040), nullptr);
  FrameSendMessage(colour, UI_CTL_PROGRESS_COLOR_MSG_MARKER, FrameMsgValue(7), nullptr);
  Tick(colour, 0.5f);
  const u32 thin = FrameCreate(desk, 0, 1, &UiCtlProgressThinProc, nullptr, nullptr);
  Place(thin, 4, 36, 152, 3);
  FrameSendMessage(thin, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(75), nullptr);
  FrameSendMessage(thin, UI_CTL_PROGRESS_THIN_MSG_COLOR, FrameMsgValue(0xFFE04040), nullptr);
  const u32 stat = Bar(&UiCtlProgressStatProc, 8, 1, 2);
  FrameSendMessage(stat, UI_CTL_PROGRESS_STAT_MSG_SKIN, FrameMsgValue(5), nullptr);
  Settle();
  ExpectPicture("skin_progress", 160, 96);
}

}  // namespace
