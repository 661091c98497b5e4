#include <algorithm>
#include <cmath>

#include "engine/frame/frame.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "engine/gr/grtrans.h"

namespace {

using namespace frametest;

class FixedFontMetrics : public CFrameFontMetrics {
 public:
  explicit FixedFontMetrics(float scale) : m_scale(scale) {}
  float FontScaleFactor() override { return m_scale; }
  float StyleLineHeight(u32) override { return 10; }

 private:
  float m_scale;
};

struct ScreenCase {
  const char* name;
  u32 width;
  u32 height;
  float fontScale;
  float W;
  float H;
  float px;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameScreenTest : public FrameFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(FrameScreenTest, ScreenSizeInFrameUnits) {
  const ScreenCase& c = GetParam();
  FixedFontMetrics metrics(c.fontScale);
  CFrameFontMetrics* old = FrameSetFontMetrics(&metrics);
  FrameSetScreenPixels(c.width, c.height);
  float dims[2];
  FrameGetScreenDims(dims);
  EXPECT_NEAR(dims[0], c.W, 1e-3f);
  EXPECT_NEAR(dims[1], c.H, 1e-3f);
  EXPECT_NEAR(FrameGetUnitScale(), c.px, 1e-6f);
  FrameSetFontMetrics(old);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameScreenTest,
                         ::testing::Values(ScreenCase{"small_is_scaled_up", 640, 480, 1, 792, 594,
                                                      1},
                                           ScreenCase{"reference_size", 1024, 768, 1, 1024, 768, 1},
                                           ScreenCase{"below_reference_diagonal", 800, 600, 1,
                                                      800 / 0.9f, 600 / 0.9f, 1 / 0.9f},
                                           ScreenCase{"large", 1280, 1024, 1, 1280, 1024, 1},
                                           ScreenCase{"font_scale", 1600, 1200, 2, 800, 600, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

class FrameRectTest : public FrameFixture {
 protected:
  // A parent whose client area is (200, 100) to (500, 300).
  u32 MakeParent() {
    u32 p = Create(0);
    Place(p, 200, 100, 300, 200);
    // Anchored edges are computed against the parent's current client size.
    FrameLayoutPass();
    return p;
  }
  static void Anchor(u32 f, float x, float y, float w, float h, u32 flags) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetAnchoredRect(f, pos, size, flags);
  }
};

struct AnchorCase {
  const char* name;
  u32 flags;
  u32 styles;
  std::vector<float> placed;   // in the parent of 300 x 200
  std::vector<float> resized;  // after the parent grew to 400 x 300
};

void PrintTo(const AnchorCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameAnchorTest : public FrameRectTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(FrameAnchorTest, FollowsTheParent) {
  const AnchorCase& c = GetParam();
  u32 p = MakeParent();
  u32 f = Create(p, 0, c.styles);
  Anchor(f, 10, 20, 100, 50, c.flags);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), c.placed);
  Place(p, 200, 100, 400, 300);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), c.resized);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameAnchorTest,
    ::testing::Values(
        AnchorCase{"left_bottom", 0x6, 0, {210, 120, 310, 170}, {210, 120, 310, 170}},
        AnchorCase{"left_right", 0xA | 0x4, 0, {210, 120, 310, 170}, {210, 120, 410, 170}},
        AnchorCase{"right", 0x8 | 0x4, 0, {210, 120, 310, 170}, {310, 120, 410, 170}},
        AnchorCase{"horizontal_centre", 0x4, 0, {210, 120, 310, 170}, {260, 120, 360, 170}},
        AnchorCase{"top", 0x2 | 0x10, 0, {210, 120, 310, 170}, {210, 220, 310, 270}},
        AnchorCase{"bottom_top", 0x2 | 0x14, 0, {210, 120, 310, 170}, {210, 120, 310, 270}},
        AnchorCase{"vertical_centre", 0x2, 0, {210, 120, 310, 170}, {210, 170, 310, 220}},
        AnchorCase{"all_four", 0x1E, 0, {210, 120, 310, 170}, {210, 120, 410, 270}},
        AnchorCase{"fill_parent",
                   0x6,
                   FRAME_STYLE_FILL_PARENT,
                   {200, 100, 500, 300},
                   {200, 100, 600, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameRectTest, MarginsStretchWithTheParent) {
  u32 p = MakeParent();
  u32 f = Create(p);
  FramePlacement placement = {0xA | 0x4, {10, 0, 20, 50}};
  FrameSetPlacement(f, &placement);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{210, 100, 480, 150}));
  FramePlacement back = {};
  FrameGetPosition(f, &back);
  EXPECT_EQ(back.anchorFlags, 0xAu | 0x4u);
  EXPECT_EQ(back.edges[2], 20.0f);
}

TEST_F(FrameRectTest, SameRectAgainSendsNoPlacedMessage) {
  u32 p = MakeParent();
  u32 f = Create(p);
  Place(f, 10, 20, 100, 50);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{210, 120, 310, 170}));
  Messages().clear();
  Place(f, 10, 20, 100, 50);
  FrameLayoutPass();
  EXPECT_TRUE(Receivers(FRAME_MSG_PLACED).empty());
  Place(f, 11, 20, 100, 50);
  FrameLayoutPass();
  EXPECT_EQ(Receivers(FRAME_MSG_PLACED), std::vector<u32>{f});
}

TEST_F(FrameRectTest, ChildOfAnUnplacedParentWaitsForIt) {
  u32 p = Create(0);
  Place(p, 50, 50, 100, 100);
  u32 c = Create(p);
  Place(c, 5, 5, 10, 10);
  FrameInvalidateLayout(p);  // the parent now comes after its child
  Messages().clear();
  FrameLayoutPass();
  EXPECT_EQ(Receivers(FRAME_MSG_PLACED), (std::vector<u32>{p, c}));
  EXPECT_EQ(Rect(c), (std::vector<float>{55, 55, 65, 65}));
  EXPECT_EQ(Receivers(FRAME_MSG_LAYOUT).front(), p) << "a pending frame gets its layout message";
}

TEST_F(FrameRectTest, PopupsArePushedBackOntoTheScreen) {
  u32 left = Create(0, 0, FRAME_STYLE_POPUP);
  Place(left, -50, 100, 200, 100);
  u32 right = Create(0, 0, FRAME_STYLE_POPUP);
  Place(right, 1000, 700, 200, 100);
  u32 huge = Create(0, 0, FRAME_STYLE_POPUP);
  Place(huge, -10, 0, 2000, 100);
  u32 modal = Create(0, 0, FRAME_STYLE_POPUP | FRAME_STYLE_MODAL);
  Place(modal, 0, 0, 200, 100);
  FrameLayoutPass();
  EXPECT_EQ(Rect(left), (std::vector<float>{0, 100, 200, 200}));
  EXPECT_EQ(Rect(right), (std::vector<float>{824, 668, 1024, 768}));
  EXPECT_EQ(Rect(huge), (std::vector<float>{0, 0, 1024, 100}));
  EXPECT_EQ(Rect(modal), (std::vector<float>{412, 334, 612, 434}));
}

struct ExtentCase {
  const char* name;
  u32 flags;
  std::vector<float> rect;  // after the width became 150
};

void PrintTo(const ExtentCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameSetWidthTest : public FrameRectTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(FrameSetWidthTest, KeepsTheAnchoredEdge) {
  const ExtentCase& c = GetParam();
  u32 p = MakeParent();
  u32 f = Create(p);
  Anchor(f, 10, 20, 100, 50, c.flags);
  FrameSetWidth(f, 150);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), c.rect);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameSetWidthTest,
                         ::testing::Values(ExtentCase{"left", 0x6, {210, 120, 360, 170}},
                                           ExtentCase{"right", 0xC, {160, 120, 310, 170}},
                                           ExtentCase{"centre", 0x4, {185, 120, 335, 170}},
                                           ExtentCase{
                                               "left_right_unchanged", 0xE, {210, 120, 310, 170}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameRectTest, SetSizeAndSetPosKeepTheOtherHalf) {
  u32 p = MakeParent();
  u32 f = Create(p);
  Place(f, 10, 20, 100, 50);
  const float size[2] = {30, 40};
  FrameSetSize(f, size);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{210, 120, 240, 160}));
  const float pos[2] = {0, 0};
  FrameSetPos(f, pos);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{200, 100, 230, 140}));
  FrameSetHeight(f, -5);  // a negative size counts as 1
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{200, 100, 230, 101}));
}

TEST_F(FrameRectTest, BordersMakeTheClientRectangle) {
  Handlers()[FRAME_MSG_GET_BORDERS] = [](const FrameMsgHeader*, void*, void* param) {
    float* b = static_cast<float*>(param);
    b[0] = 1;
    b[1] = 2;
    b[2] = 3;
    b[3] = 4;
    return std::optional<u32>(0);
  };
  u32 f = Create(0);
  Place(f, 100, 100, 50, 50);
  FrameLayoutPass();
  EXPECT_EQ(ClientRect(f), (std::vector<float>{101, 102, 147, 146}));
  float borders[4];
  FrameGetBorderMetrics(borders, f);
  EXPECT_EQ(borders[3], 4.0f);
}

TEST_F(FrameRectTest, UnsizedFramesAreMeasured) {
  AnswerMeasures();
  Handlers()[FRAME_MSG_GET_BORDERS] = [](const FrameMsgHeader*, void*, void* param) {
    static_cast<float*>(param)[0] = 5;
    return std::optional<u32>(0);
  };
  u32 f = Create(0);
  MeasuredSizes()[f] = {40, 30};
  const float pos[2] = {10, 10};
  FrameSetPos(f, pos);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{10, 10, 55, 40}));
  float out[2];
  FrameMeasureDefault(out, f);
  EXPECT_EQ(out[0], 45.0f);
  // A default size is a minimum.
  const u32 def[2] = {60, 10};
  FrameSetDefSize(f, def);
  FrameLayoutPass();
  EXPECT_EQ(Rect(f), (std::vector<float>{10, 10, 70, 40}));
  FrameGetDefSize(out, f);
  EXPECT_EQ(out[0], 60.0f);
}

TEST_F(FrameRectTest, MeasureOfAnUnboundedAvailableSize) {
  float avail[2] = {0, 0};
  Handlers()[FRAME_MSG_MEASURE] = [&avail](const FrameMsgHeader*, void* msg, void*) {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    avail[0] = m->availWidth;
    avail[1] = m->availHeight;
    return std::optional<u32>(0);
  };
  u32 f = Create(0);
  float out[2];
  const float given[2] = {-1, 80};
  FrameMeasure(out, f, given);
  EXPECT_EQ(avail[0], 100000.0f);
  EXPECT_EQ(avail[1], 80.0f);
  EXPECT_EQ(out[0], 0.0f);
}

TEST_F(FrameRectTest, FramesDestroyedDuringTheirLayoutAreSkipped) {
  u32 p = MakeParent();
  u32 a = Create(p, 1);
  u32 b = Create(p, 2);
  u32 c = Create(p, 3);
  Place(a, 0, 0, 10, 10);
  Place(b, 0, 0, 10, 10);
  Place(c, 0, 0, 10, 10);
  AnswerMeasures();
  Handlers()[FRAME_MSG_LAYOUT] = [](const FrameMsgHeader* hdr, void*, void*) {
    if (FrameGetChildId(hdr->frameId) == 1) {
      FrameDestroy(FrameGetChild(FrameGetParent(hdr->frameId), 2));
      FrameDestroy(hdr->frameId);
    }
    return std::optional<u32>(0);
  };
  Handlers()[FRAME_MSG_MEASURE] = [](const FrameMsgHeader* hdr, void*, void*) {
    FrameDestroy(hdr->frameId);
    return std::optional<u32>(0);
  };
  u32 unsized = Create(p, 4);
  FrameLayoutPass();
  EXPECT_FALSE(FrameIsValid(a));
  EXPECT_FALSE(FrameIsValid(b));
  EXPECT_FALSE(FrameIsValid(unsized));
  EXPECT_EQ(Rect(c), (std::vector<float>{200, 100, 210, 110}));
}

TEST_F(FrameRectTest, ChildrenOutsideTheClipAreClipped) {
  // Only a viewport clips its children; other frames pass their parent's
  // clip rectangle on.
  u32 p = Create(0, 0, FRAME_STYLE_NORMALIZED_MOUSE);
  Place(p, 200, 100, 300, 200);
  FrameLayoutPass();
  u32 plain = Create(p);
  Place(plain, 0, 0, 400, 10);
  u32 inside = Create(p);
  Place(inside, 0, 0, 10, 10);
  u32 outside = Create(p);
  Place(outside, 400, 0, 10, 10);
  u32 viewport = Create(p, 0, FRAME_STYLE_NORMALIZED_MOUSE);
  Place(viewport, 250, 150, 100, 100);
  FrameLayoutPass();
  EXPECT_TRUE(FrameIsVisible(inside));
  EXPECT_FALSE(FrameIsVisible(outside));
  EXPECT_TRUE(FrameGetState(outside) & FRAME_STATE_CLIPPED);
  float clip[4];
  FrameGetClipRect(clip, viewport);
  EXPECT_EQ(std::vector<float>(clip, clip + 4), (std::vector<float>{450, 250, 500, 300}));
  FrameGetClipRect(clip, plain);
  EXPECT_EQ(std::vector<float>(clip, clip + 4), (std::vector<float>{200, 100, 500, 300}));
  // Moving it back into view clears the bit.
  Place(outside, 100, 0, 10, 10);
  FrameLayoutPass();
  EXPECT_TRUE(FrameIsVisible(outside));
}

TEST_F(FrameRectTest, ScrollOffsetShiftsTheChildren) {
  u32 p = MakeParent();
  u32 c = Create(p);
  Place(c, 10, 10, 20, 20);
  FrameLayoutPass();
  const float offset[2] = {-4.6f, 3.2f};
  FrameSetScrollOffset(p, offset);
  FrameLayoutPass();
  EXPECT_EQ(Rect(c), (std::vector<float>{205, 113, 225, 133}));
  EXPECT_TRUE(FrameGetState(p) & FRAME_STATE_SCROLLED);
  float clip[4];
  FrameGetClipRect(clip, p);
  EXPECT_EQ(std::vector<float>(clip, clip + 4), (std::vector<float>{200, 100, 500, 300}));
}

TEST_F(FrameRectTest, HitTest) {
  u32 p = MakeParent();
  u32 f = Create(p);
  Place(f, 10, 10, 50, 50);
  FrameLayoutPass();
  const float inside[2] = {220, 120};
  const float outside[2] = {100, 120};
  const float rightEdge[2] = {260, 120};
  EXPECT_EQ(FrameHitTest(f, inside), 1u);
  EXPECT_EQ(FrameHitTest(f, rightEdge), 0u) << "right edges are exclusive";
  EXPECT_EQ(FrameHitTest(f, outside), 0u) << "outside the parent's clip";
  float clientPoint[2] = {};
  Handlers()[FRAME_MSG_HIT_TEST_CLIENT] = [&clientPoint](const FrameMsgHeader*, void* msg, void*) {
    auto* hit = static_cast<FrameHitTestMsg*>(msg);
    clientPoint[0] = hit->point[0];
    clientPoint[1] = hit->point[1];
    *hit->element = 9;
    return std::optional<u32>(0);
  };
  EXPECT_EQ(FrameHitTest(f, inside), 9u);
  EXPECT_EQ(clientPoint[0], 10.0f);
  EXPECT_EQ(clientPoint[1], 10.0f);
}

TEST_F(FrameRectTest, CoordinateConversions) {
  u32 p = MakeParent();
  u32 f = Create(p);
  Place(f, 10, 20, 100, 50);
  FrameLayoutPass();
  float out[2];
  const float point[2] = {1, 2};
  FrameConvertPoint(out, f, point, p);
  EXPECT_EQ(out[0], 11.0f);
  EXPECT_EQ(out[1], 22.0f);
  FrameConvertPoint(out, f, point, 0);
  EXPECT_EQ(out[0], 211.0f);
  EXPECT_ASSERT(FrameConvertPoint(out, f, point, f), "srcFrameId != dstFrameId");
  const float corner[2] = {1, -1};
  FrameClientToScreen(out, f, corner);
  EXPECT_EQ(out[0], 100.0f);
  EXPECT_EQ(out[1], 0.0f);
  const float mid[2] = {50, 25};
  FramePointToClientNormal(out, f, mid);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  FrameGetTopLeftOffset(out, f);
  EXPECT_EQ(out[0], 10.0f);
  EXPECT_EQ(out[1], 130.0f);
  float pos[2], size[2], parentDims[2];
  u32 flags = 0;
  FrameGetGeometry(f, pos, size, parentDims, &flags);
  EXPECT_EQ(pos[1], 20.0f);
  EXPECT_EQ(size[0], 100.0f);
  EXPECT_EQ(parentDims[0], 300.0f);
  EXPECT_EQ(flags, 0x6u);
}

TEST_F(FrameRectTest, Snapping) {
  FrameSetScreenPixels(1600, 1200);
  EXPECT_EQ(FrameSnapValue(10.2f), 11.0f);
  EXPECT_EQ(FrameSnapValue(10.005f), 10.0f);
  float out[2];
  const float point[2] = {3.4f, 3.6f};
  FrameSnapPoint(out, point);
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[1], 4.0f);
}

TEST_F(FrameRectTest, ScreenSizeChangeIsBroadcastOnce) {
  u32 f = Create(0);
  FrameRegisterMessage(f, FRAME_MSG_SCREEN_SIZE);
  FrameSetScreenPixels(800, 600);
  FrameSetScreenPixels(800, 600);
  EXPECT_EQ(Receivers(FRAME_MSG_SCREEN_SIZE).size(), 1u);
}

TEST_F(FrameRectTest, ResetAllPlacementsLaysOutTheTreeAgain) {
  u32 p = MakeParent();
  u32 c = Create(p);
  Place(c, 10, 10, 10, 10);
  FrameLayoutPass();
  FrameSetScreenPixels(640, 480);
  FrameResetAllPlacements();
  EXPECT_FALSE(FrameGetState(c) & FRAME_STATE_PLACED);
  Messages().clear();
  FrameLayoutPass();
  EXPECT_EQ(Receivers(FRAME_MSG_PLACED), (std::vector<u32>{p, c}));
  EXPECT_EQ(Rect(1), (std::vector<float>{0, 0, 792, 594}));
}

TEST_F(FrameRectTest, UpdateLayoutTellsTheParent) {
  u32 p = MakeParent();
  FrameLayoutPass();
  u32 relayout = Create(p, 0, FRAME_STYLE_PARENT_RELAYOUT);
  FrameLayoutPass();
  EXPECT_FALSE(FrameGetState(p) & FRAME_STATE_LAYOUT_PENDING);
  Messages().clear();
  FrameUpdateLayout(relayout);
  EXPECT_TRUE(FrameGetState(p) & FRAME_STATE_LAYOUT_PENDING);
  EXPECT_EQ(Receivers(FRAME_MSG_NOTIFY), std::vector<u32>{p});
  FrameLayoutPass();
  EXPECT_EQ(Receivers(FRAME_MSG_LAYOUT).front(), p);
  // Destroying it queues the parent again.
  FrameDestroy(relayout);
  EXPECT_TRUE(FrameGetState(p) & FRAME_STATE_LAYOUT_PENDING);
}

TEST_F(FrameRectTest, ParentRelayoutAndRemeasureStylesEachApply) {
  struct Case {
    u32 styles;
    bool parentQueued;      // the parent's layout is pending
    bool parentRemeasured;  // the parent's own parent hears of its size
  };
  const Case cases[] = {
      {FRAME_STYLE_PARENT_RELAYOUT, true, false},
      {FRAME_STYLE_PARENT_REMEASURE, false, true},
      {FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_REMEASURE, true, true},
  };
  for (const Case& c : cases) {
    u32 g = MakeParent();
    u32 p = Create(g);
    FrameLayoutPass();
    u32 child = Create(p, 0, c.styles);
    FrameLayoutPass();
    Messages().clear();
    FrameUpdateLayout(child);
    EXPECT_EQ((FrameGetState(p) & FRAME_STATE_LAYOUT_PENDING) != 0, c.parentQueued) << c.styles;
    std::vector<u32> notified = Receivers(FRAME_MSG_NOTIFY);
    EXPECT_EQ(std::count(notified.begin(), notified.end(), g) != 0, c.parentRemeasured) << c.styles;
    FrameLayoutPass();
    // Destroying the frame tells the parent the same way.
    Messages().clear();
    FrameDestroy(child);
    EXPECT_EQ((FrameGetState(p) & FRAME_STATE_LAYOUT_PENDING) != 0, c.parentQueued) << c.styles;
    notified = Receivers(FRAME_MSG_NOTIFY);
    EXPECT_EQ(std::count(notified.begin(), notified.end(), g) != 0, c.parentRemeasured) << c.styles;
    FrameDestroy(g);
    FrameLayoutPass();
  }
}

TEST_F(FrameRectTest, ResizeDragHasAThreshold) {
  u32 f = Create(0);
  Place(f, 100, 100, 200, 100);
  FrameLayoutPass();
  const float start[2] = {0.5f, 0.5f};
  FrameResizeDragBegin(f, start);
  const float small[2] = {0.5f + 3.0f / 1024, 0.5f};
  FrameResizeDrag(f, 6, small);
  EXPECT_TRUE(Receivers(FRAME_MSG_NC_SIZE_BEGIN).empty());
  const float far[2] = {0.5f + 5.0f / 1024, 0.5f - 20.0f / 768};
  FrameResizeDrag(f, 6, far);
  FrameResizeDrag(f, 6, far);
  EXPECT_EQ(Receivers(FRAME_MSG_NC_SIZE_BEGIN), std::vector<u32>{f});
  EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_NC_SIZING);
  FrameLayoutPass();
  // The lower-right corner moved: wider by 5, taller by 20 downward.
  std::vector<float> r = Rect(f);
  EXPECT_NEAR(r[0], 100, 1e-3);
  EXPECT_NEAR(r[1], 80, 1e-3);
  EXPECT_NEAR(r[2], 305, 1e-3);
  EXPECT_NEAR(r[3], 200, 1e-3);
  // Size limits hold.
  const u32 limits[2] = {250, 0};
  FrameSetSizeLimits(f, limits);
  const float wide[2] = {0.9f, 0.5f};
  FrameResizeDrag(f, 9, wide);
  FrameLayoutPass();
  EXPECT_NEAR(Rect(f)[2] - Rect(f)[0], 250, 1e-3);
  FrameResizeDragEnd(f);
  EXPECT_FALSE(FrameGetState(f) & FRAME_STATE_NC_SIZING);
}

}  // namespace

namespace {

using namespace frametest;

class FrameDrawTransformTest : public FrameFixture {
 protected:
  static GrMatrix Top(u32 slot) { return *GrTransformGetTop(slot); }
  static void ExpectNear(const GrMatrix& got, const GrMatrix& want) {
    const float* g = &got.m00;
    const float* w = &want.m00;
    for (int i = 0; i < 12; ++i)
      EXPECT_NEAR(g[i], w[i], std::fabs(w[i]) * 1e-5f + 1e-9f) << "element " << i;
  }
  static GrMatrix Scaled(float sx, float sy, float sz, float tx, float ty) {
    GrMatrix m = {};
    m.m00 = sx;
    m.m11 = sy;
    m.m22 = sz;
    m.m03 = tx;
    m.m13 = ty;
    return m;
  }
};

TEST_F(FrameDrawTransformTest, ContentTransformsComeFromTheSnappedClip) {
  u32 f = Create(0, 0, FRAME_STYLE_NORMALIZED_MOUSE);
  Place(f, 100.3f, 50, 200, 100);
  FrameLayoutPass();
  IFrame::SetDrawTransforms(IFrame::FromId(f), false);
  // The clip (100.3, 50, 300.3, 150) snaps outward to (100, 50, 301, 150):
  // k = (2/201, 2/100, 1); unprojecting through the identity projection
  // gives z = 1/1024, so the scale is k/1024 about the snapped centre.
  const float n = 1.0f / 1024;
  ExpectNear(Top(GR_TRANSFORM_PROJECTION),
             Scaled(2.0f / 201 * n, 0.02f * n, n, -200.5f * 2.0f / 201 * n, -100 * 0.02f * n));
  // The view moves client coordinates to the snapped client origin, z = 1.
  GrMatrix view = Top(GR_TRANSFORM_VIEW);
  EXPECT_EQ(view.m03, 100.0f);
  EXPECT_EQ(view.m13, 50.0f);
  EXPECT_EQ(view.m23, 1.0f);
  // The clip area variant uses the parent's clip: the whole screen here.
  IFrame::SetDrawTransforms(IFrame::FromId(f), true);
  ExpectNear(Top(GR_TRANSFORM_PROJECTION),
             Scaled(2.0f / 1024 * n, 2.0f / 768 * n, n, -n, -n));
}

TEST_F(FrameDrawTransformTest, ProjectionUsesTheClipAspect) {
  u32 f = Create(0, 0, FRAME_STYLE_NORMALIZED_MOUSE);
  Place(f, 0, 0, 300, 150);
  FrameLayoutPass();
  struct Case {
    u32 aspectMode;
    float fov;  // what the projection is built with
  };
  const Case cases[] = {
      {0, 1.0f},
      {1, GrTransformConvertFieldOfView(1.0f, 1.3333334f, GR_PERSPECTIVE_DIAGONAL,
                                        GR_PERSPECTIVE_HORIZONTAL)},
  };
  for (const Case& c : cases) {
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, c.fov, 500, 2,
                                 static_cast<EGrPerspectiveType>(c.aspectMode));
    GrMatrix want = Top(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    FrameSetProjection(f, 1.0f, 500, c.aspectMode);
    ExpectNear(Top(GR_TRANSFORM_PROJECTION), want);
  }
  EXPECT_ASSERT(FrameSetProjection(f, 0, 500, 0), "fov > 0.0f");
  EXPECT_ASSERT(FrameSetProjection(f, 1, -1, 0), "zFar > 0.0f");
  // An empty clip rectangle loads nothing.
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  FrameSetProjection(Create(0), 1.0f, 500, 0);
  ExpectNear(Top(GR_TRANSFORM_PROJECTION), Scaled(1, 1, 1, 0, 0));
}

TEST_F(FrameDrawTransformTest, UiSizeAndLanguageLayTheTreeOutAgain) {
  u32 f = Create(0);
  FrameRegisterMessage(f, FRAME_MSG_LANGUAGE);
  Place(f, 0, 0, 10, 10);
  FrameLayoutPass();
  EXPECT_FALSE(FrameIsUiSizeAuto());
  FrameSetUiSize(2);
  EXPECT_EQ(FrameGetUiSize(), 2u);
  EXPECT_FALSE(FrameGetState(f) & FRAME_STATE_PLACED);
  FrameLayoutPass();
  FrameLanguageMsg got = {};
  Handlers()[FRAME_MSG_LANGUAGE] = [&got](const FrameMsgHeader*, void* msg, void*) {
    got = *static_cast<FrameLanguageMsg*>(msg);
    return std::optional<u32>(0);
  };
  FrameSetLanguage(3, 1 | 2);  // keeps the placements
  EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_PLACED);
  EXPECT_EQ(got.language, 3u);
  EXPECT_EQ(got.flag, 1u);
  FrameSetLanguage(4, 0);
  EXPECT_FALSE(FrameGetState(f) & FRAME_STATE_PLACED);
  EXPECT_EQ(got.flag, 0u);
}

}  // namespace
