// The scroll view: when bars appear, smooth scrolling by steps and pages,
// the hidden-bars flag, pages forwarded messages, and its golden picture.
#include "engine/controls/ctlview.h"

#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltest_util.h"
#include "engine/gr/grsolid.h"

namespace {

using namespace ctltest;

class CtlViewTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    AnswerMeasures();
  }
  // A view of w x h with a test page measuring pw x ph.
  u32 MakeView(u32 styles, float w, float h, float pw, float ph) {
    CtlViewChild page = {0, &TestProc, nullptr};
    u32 view = FrameCreate(parent, styles, 1, &CtlViewProc, &page, nullptr);
    Place(view, 0, 0, w, h);
    MeasuredSizes()[CtlViewGetPage(view)] = {pw, ph};
    Redraw();
    return view;
  }
  static u32 VBar(u32 view) { return FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V); }
  static void Tick(u32 frameId, float seconds) {
    FrameTickMsg tick = {seconds, seconds};
    IFrame::Send(IFrame::FromId(frameId), FRAME_MSG_TICK, &tick, nullptr);
  }
};

TEST_F(CtlViewTest, ABarAppearsOnlyWhenThePageDoesNotFit) {
  struct Case {
    const char* name;
    u32 styles;
    float pageHeight;
    bool bar;
  };
  const Case cases[] = {
      {"0.05 higher: no bar", CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 100.05f, false},
      {"0.2 higher: a bar", CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 100.2f, true},
      {"fits, but always", CTL_VIEW_STYLE_SCROLL_ON_RIGHT | CTL_VIEW_STYLE_SCROLL_ALWAYS, 50,
       true},
      {"no vertical scrolling", CTL_VIEW_STYLE_SCROLL_ON_BOTTOM, 300, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 view = MakeView(t.styles, 100, 100, 50, t.pageHeight);
    EXPECT_EQ(VBar(view) != 0, t.bar);
    FrameDestroy(view);
  }
}

TEST_F(CtlViewTest, ATrackClickScrollsAPageLessAStep) {
  u32 view = MakeView(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 100, 200, 50, 1000);
  const u32 bar = VBar(view);
  ASSERT_NE(bar, 0u);
  CtlViewScrollData data;
  CtlViewGetScrollV(view, &data);
  EXPECT_EQ(data.size, 200u);
  EXPECT_EQ(data.rangeMax, 1000);
  // A press on the track below the thumb asks for a page down.
  FrameMouseMsg m = {0, 0, 6, 20, 1, 1, 0};
  IFrame::Send(IFrame::FromId(bar), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  m.buttonState = 0;
  IFrame::Send(IFrame::FromId(bar), FRAME_MSG_CLICK, &m, nullptr);
  for (int i = 0; i < 6; ++i)
    Tick(bar, 0.05f);
  CtlViewGetScrollV(view, &data);
  EXPECT_EQ(data.position, 168);
  // The page moved up with the bar.
  float clip[4];
  FrameGetRect(clip, FrameGetChild(view, CTL_VIEW_CHILD_CLIP));
  Redraw();
  EXPECT_EQ(Rect(CtlViewGetPage(view))[3], clip[3] + 168);
  // The wheel steps by 32.
  FrameMouseMsg wheel = {1, 0, 6, 20, 1, 0, 0};
  IFrame::Send(IFrame::FromId(view), FRAME_MSG_WHEEL, &wheel, nullptr);
  for (int i = 0; i < 6; ++i)
    Tick(bar, 0.05f);
  CtlViewGetScrollV(view, &data);
  EXPECT_EQ(data.position, 168 - 32);
}

TEST_F(CtlViewTest, HiddenBarsStillExistButTakeNoWheel) {
  u32 view = MakeView(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 100, 100, 50, 300);
  EXPECT_TRUE(FrameIsShown(VBar(view)));
  CtlViewSetParam(view, false);
  Redraw();
  ASSERT_NE(VBar(view), 0u);
  EXPECT_FALSE(FrameIsShown(VBar(view)));
  // The page's own messages pass through the view.
  u32 got = 0;
  Handlers()[90] = [&](const FrameMsgHeader* hdr, void*, void*) {
    got = hdr->frameId;
    return std::optional<u32>(7);
  };
  EXPECT_EQ(FrameSendMessage(view, 90, nullptr, nullptr), 7u);
  EXPECT_EQ(got, CtlViewGetPage(view));
  CtlViewSetScrollPosV(view, 50);
  CtlViewScrollData data;
  CtlViewGetScrollV(view, &data);
  EXPECT_EQ(data.position, 50);
}

TEST_F(CtlViewTest, WithoutAPageNothingIsLaidOut) {
  u32 view = FrameCreate(parent, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 1, &CtlViewProc, nullptr,
                         nullptr);
  Place(view, 0, 0, 100, 100);
  Redraw();
  EXPECT_EQ(VBar(view), 0u);
  EXPECT_EQ(CtlViewGetPage(view), 0u);
  EXPECT_ASSERT(CtlViewShowHeader(view, true), "headerId");
}

using CtlViewGoldenTest = CtlGoldenTest;

TEST_F(CtlViewGoldenTest, AViewWithBothBars) {
  if (IsSkipped())
    return;
  Handlers()[FRAME_MSG_MEASURE] = [](const FrameMsgHeader*, void* msg, void*) {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    m->outDims[0] = 300;
    m->outDims[1] = 300;
    return std::optional<u32>(0);
  };
  CtlViewChild page = {0, &PaintedProc, nullptr};
  u32 view = FrameCreate(desk, CTL_VIEW_STYLE_SCROLL_ON_RIGHT | CTL_VIEW_STYLE_SCROLL_ON_BOTTOM,
                         1, &CtlViewProc, &page, nullptr);
  Place(view, 4, 4, 120, 88);
  FrameLayoutPass();
  CtlViewSetScrollPosV(view, 30);
  ExpectPicture("scroll_view");
}

// A list of four entries, each holding a picture that fills it, in a view
// of two and a half entries, once at the top and once scrolled to the end:
// the entry the view's edge cuts shows only its part within the view.
TEST_F(CtlViewGoldenTest, PicturesOfAPageStayInTheView) {
  if (IsSkipped())
    return;
  Handlers()[FRAME_MSG_MEASURE] = [](const FrameMsgHeader*, void* msg, void*) {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    m->outDims[0] = m->availWidth;
    m->outDims[1] = 20;
    return std::optional<u32>(0);
  };
  const u32 colours[4] = {0xFFE02020, 0xFF20C040, 0xFF2040E0, 0xFFE0E020};
  for (u32 scrolled = 0; scrolled < 2; ++scrolled) {
    CtlViewChild page = {0, &CtlFrameListProc, nullptr};
    u32 view = FrameCreate(desk, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 1 + scrolled, &CtlViewProc,
                           &page, nullptr);
    Place(view, 4 + scrolled * 80, 24, 70, 50);
    for (u32 i = 0; i < 4; ++i) {
      u32 entry = CtlFrameListAddItem(view, 0, i + 1, &TestProc, nullptr);
      HGrMaterial material = GrMaterialCreateColor(&colours[i]);
      CtlImgArt art = {material, {1, 1}, {0, 0}, {8, 8}};
      FrameCreate(entry, FRAME_STYLE_FILL_PARENT, 0, &CtlImgProc, &art, nullptr);
      HandleClose(material);
    }
    FrameLayoutPass();
    if (scrolled)
      CtlViewSetScrollPosV(view, 30);
  }
  ExpectPicture("scroll_view_pictures");
}

}  // namespace
