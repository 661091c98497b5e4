// Progress bars: running on the tick, automatic texts in 64 bits, the
// vertical fill and their golden picture.
#include "engine/controls/ctlprogress.h"

#include <limits>
#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

std::vector<std::u16string>& PaintedTexts() {
  static std::vector<std::u16string> s_texts;
  return s_texts;
}

// Stacked on a bar: records the text of each drawing.
u32 PaintSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == CTL_PROGRESS_MSG_DRAW) {
    const auto* r = static_cast<const CtlProgressPaint*>(msg);
    PaintedTexts().push_back(r->text ? r->text : u"<none>");
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 Current(u32 f) {
  u32 value = 0;
  FrameSendMessage(f, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &value);
  return value;
}

class CtlProgressTest : public CtlTextFixture {
 protected:
  u32 MakeBar(u32 styles, float w = 100, float h = 20) {
    u32 f = FrameCreate(parent, styles, 1, &CtlProgressProc, nullptr, nullptr);
    Place(f, 0, 0, w, h);
    FrameAddClass(f, &PaintSpyProc, 0);
    return f;
  }
  std::u16string TextNow() {
    PaintedTexts().clear();
    Redraw();
    return PaintedTexts().empty() ? u"<no drawing>" : PaintedTexts().back();
  }
  static void Tick(u32 f, float seconds) {
    FrameTickMsg tick = {seconds, seconds};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_TICK, &tick, nullptr);
  }
};

TEST_F(CtlProgressTest, RunningTenASecondReachesAHundredInTenSeconds) {
  u32 f = MakeBar(0);
  const float rate = 10;
  CtlSendMsg73Args(f, const_cast<float*>(&rate));
  for (int i = 0; i < 19; ++i)
    Tick(f, 0.5f);
  EXPECT_EQ(Current(f), 95u);
  EXPECT_TRUE(NotifyLog().empty());
  Tick(f, 0.5f);
  EXPECT_EQ(Current(f), 100u);
  Tick(f, 0.5f);
  Tick(f, 0.5f);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_PROGRESS_NOTIFY_STOPPED);
  // Running down stops at 0.
  NotifyLog().clear();
  const float down = -40;
  CtlSendMsg73Args(f, const_cast<float*>(&down));
  for (int i = 0; i < 6; ++i)
    Tick(f, 0.5f);
  EXPECT_EQ(Current(f), 0u);
  EXPECT_EQ(NotifyLog().size(), 1u);
  EXPECT_ASSERT(CtlSendMsg73Args(f, nullptr), "incrementsPerSecond");
}

// Rates come from outside: one too fast for the steps to stay integers
// takes the bar to its end on the next tick, one that is not a number never
// moves it.
TEST_F(CtlProgressTest, AnEndlessRateReachesTheEndAndANonNumberNeverMoves) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float rate;
    u32 start, want;
    bool stopped;
  };
  const Case cases[] = {
      {inf, 0, 100, true},
      {-inf, 60, 0, true},
      {3e38f, 10, 100, true},
      {std::numeric_limits<float>::quiet_NaN(), 40, 40, false},
  };
  for (const Case& c : cases) {
    u32 f = MakeBar(0);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(100), nullptr);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(c.start), nullptr);
    NotifyLog().clear();
    CtlSendMsg73Args(f, const_cast<float*>(&c.rate));
    Tick(f, 0.5f);
    Tick(f, 0.5f);
    EXPECT_EQ(Current(f), c.want) << c.rate;
    EXPECT_EQ(NotifyLog().size(), c.stopped ? 1u : 0u) << c.rate;
    FrameDestroy(f);
  }
}

TEST_F(CtlProgressTest, AutomaticTextsDoNotOverflow) {
  struct Case {
    const char* name;
    u32 styles;
    u32 maximum;
    u32 current;
    std::u16string text;
  };
  const Case cases[] = {
      {"percent", CTL_PROGRESS_STYLE_PERCENT, 100, 42, u"42%"},
      {"percent of large values", CTL_PROGRESS_STYLE_PERCENT, 4000000000u, 3000000000u, u"75%"},
      {"percent of a maximum of 0", CTL_PROGRESS_STYLE_PERCENT, 0, 5, u"0%"},
      {"current and maximum", CTL_PROGRESS_STYLE_VALUES, 250, 42, u"42 / 250"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeBar(t.styles);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(t.maximum), nullptr);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(t.current), nullptr);
    EXPECT_EQ(TextNow(), t.text);
    FrameDestroy(f);
  }
  u32 f = MakeBar(CTL_PROGRESS_STYLE_PERCENT);
  FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(4000000000u), nullptr);
  FrameSendMessage(f, CTL_PROGRESS_MSG_SET_PERCENT, FrameMsgValue(50), nullptr);
  EXPECT_EQ(Current(f), 2000000000u);
  EXPECT_ASSERT(FrameSendMessage(f, CTL_PROGRESS_MSG_SET_TEXT, const_cast<char16_t*>(u"x"), nullptr),
                "!FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)");
}

TEST_F(CtlProgressTest, ACodedTextShowsOnlyWhenTheBarIsTallEnough) {
  u32 f = MakeBar(0);
  FrameSendMessage(f, CTL_PROGRESS_MSG_SET_TEXT, const_cast<char16_t*>(Coded(1).c_str()), nullptr);
  Finish();
  EXPECT_EQ(TextNow(), u"Hello");
  // The text request goes out only when the content is 0.85 lines high.
  const HGrModel* models = nullptr;
  EXPECT_GT(FrameGetContentModels(f, FRAME_LAYER_TEXT, &models), 0u);
  u32 low = MakeBar(0, 100, 0.5f * FrameGetLineHeight(f));
  FrameSendMessage(low, CTL_PROGRESS_MSG_SET_TEXT, const_cast<char16_t*>(Coded(1).c_str()),
                   nullptr);
  Finish();
  Redraw();
  EXPECT_EQ(FrameGetContentModels(low, FRAME_LAYER_TEXT, &models), 0u);
  FrameSendMessage(f, CTL_PROGRESS_MSG_SET_TEXT, nullptr, nullptr);
  EXPECT_EQ(TextNow(), u"<none>");
}

TEST(CtlProgressRectTest, AVerticalRectangleTurnsAQuarter) {
  float rect[4] = {10, 20, 30, 120};
  EXPECT_TRUE(CtlProgressRectIsVertical(rect));
  CtlProgressRotateRect(rect);
  EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{20, -30, 120, -10}));
  float flat[4] = {0, 0, 100, 20};
  EXPECT_FALSE(CtlProgressRectIsVertical(flat));
  EXPECT_ASSERT(CtlProgressRotateRect(flat), "CtlProgressRectIsVertical(*rect)");
  float bad[4] = {5, 0, 0, 5};
  EXPECT_ASSERT(CtlProgressRectIsVertical(bad), "MathRectIsValid(rect)");
}

using CtlProgressGoldenTest = CtlGoldenTest;

TEST_F(CtlProgressGoldenTest, HorizontalAndVerticalBarsWithText) {
  if (IsSkipped())
    return;
  u32 h = FrameCreate(desk, CTL_PROGRESS_STYLE_PERCENT, 1, &CtlProgressProc, nullptr, nullptr);
  Place(h, 4, 60, 110, 24);
  FrameSendMessage(h, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(40), nullptr);
  u32 v = FrameCreate(desk, CTL_PROGRESS_STYLE_PERCENT, 2, &CtlProgressProc, nullptr, nullptr);
  Place(v, 130, 4, 20, 88);
  FrameSendMessage(v, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(25), nullptr);
  ExpectPicture("progress_bars");
}

}  // namespace
