#include "engine/frame/frame.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

class LineHeight : public CFrameFontMetrics {
 public:
  float FontScaleFactor() override { return 1; }
  float StyleLineHeight(u32 style) override { return style == 0 ? 10.0f : 99.0f; }
};

class FrameLayoutTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    old = FrameSetFontMetrics(&metrics);
    AnswerMeasures();
    parent = Create(0);
    Place(parent, 100, 100, 200, 100);
  }
  void TearDown() override {
    FrameSetFontMetrics(old);
    FrameFixture::TearDown();
  }
  u32 Child(u32 childId, float w, float h, u32 styles = 0) {
    u32 f = Create(parent, childId, styles);
    MeasuredSizes()[f] = {w, h};
    return f;
  }
  // The child's position relative to the parent's client origin.
  std::vector<float> Local(u32 f) {
    std::vector<float> r = Rect(f);
    return {r[0] - 100, r[1] - 100, r[2] - 100, r[3] - 100};
  }
  LineHeight metrics;
  CFrameFontMetrics* old = nullptr;
  u32 parent = 0;
};

struct GridCase {
  const char* name;
  u32 flags;
  std::vector<float> local;
};

void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameLayoutGridTest : public FrameLayoutTest,
                            public ::testing::WithParamInterface<GridCase> {};

TEST_P(FrameLayoutGridTest, PlacesInTheRegion) {
  u32 c = Child(1, 20, 10);
  FrameLayoutAdd(parent, 1, GetParam().flags | FRAME_LAYOUT_GRID, -1);
  FrameLayoutPass();
  EXPECT_EQ(Local(c), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLayoutGridTest,
    ::testing::Values(
        GridCase{"low_x_low_y", 0x100 | 0x40, {0, 0, 20, 10}},
        GridCase{"high_x_high_y", 0x200 | 0x400, {180, 90, 200, 100}},
        GridCase{"centre", 0, {90, 45, 110, 55}}, GridCase{"low_x_middle", 0x100, {0, 45, 20, 55}},
        GridCase{"centre_top", 0x400, {90, 90, 110, 100}},
        GridCase{"offset_vector_starts_at_zero", 0x200 | FRAME_LAYOUT_OFFSET, {180, 45, 200, 55}},
        GridCase{"fill_width", 0x40 | FRAME_LAYOUT_FILL_WIDTH, {0, 0, 200, 10}},
        GridCase{
            "fill_both", FRAME_LAYOUT_FILL_WIDTH | FRAME_LAYOUT_FILL_HEIGHT, {0, 0, 200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLayoutTest, FirstAnchorIsAlwaysInTheGrid) {
  u32 a = Child(1, 20, 10);
  u32 b = Child(2, 30, 10);
  FrameLayoutAdd(parent, 1, 0x100 | 0x40, -1);  // no grid flag given
  FrameLayoutAdd(parent, 2, 0, 99);             // no relation, missing sibling
  FrameLayoutPass();
  EXPECT_EQ(Local(a), (std::vector<float>{0, 0, 20, 10}));
  EXPECT_EQ(Local(b), (std::vector<float>{85, 45, 115, 55})) << "centred in the frame";
}

struct RelativeCase {
  const char* name;
  u32 flags;
  std::vector<float> local;
};

void PrintTo(const RelativeCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameLayoutRelativeTest : public FrameLayoutTest,
                                public ::testing::WithParamInterface<RelativeCase> {};

// The sibling is 40 x 20 in the low-x, low-y corner; the placed child
// measures 30 x 10.
TEST_P(FrameLayoutRelativeTest, PlacesAgainstTheSibling) {
  Child(1, 40, 20);
  u32 b = Child(2, 30, 10);
  FrameLayoutAdd(parent, 1, 0x100 | 0x40, -1);
  FrameLayoutAdd(parent, 2, GetParam().flags, -1);
  FrameLayoutPass();
  EXPECT_EQ(Local(b), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLayoutRelativeTest,
    ::testing::Values(
        RelativeCase{"after_x_low_y", FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_MIN_Y, {40, 0, 70, 10}},
        RelativeCase{"after_x_spaced",
                     FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_MIN_Y | FRAME_LAYOUT_SPACED,
                     {50, 0, 80, 10}},
        RelativeCase{"after_y_low_x", FRAME_LAYOUT_AFTER_Y | FRAME_LAYOUT_MIN_X, {0, 20, 30, 30}},
        RelativeCase{
            "after_y_centred", FRAME_LAYOUT_AFTER_Y | FRAME_LAYOUT_CENTRE, {5, 20, 35, 30}},
        RelativeCase{
            "after_x_high_y_aligned", FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_MAX_Y, {40, 10, 70, 20}},
        RelativeCase{"match_sibling_height",
                     FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_MIN_Y | FRAME_LAYOUT_MATCH_SIBLING,
                     {40, 0, 70, 20}},
        RelativeCase{
            "before_x_is_clamped", FRAME_LAYOUT_BEFORE_X | FRAME_LAYOUT_MIN_Y, {0, 0, 30, 10}},
        RelativeCase{"no_relation_takes_the_sibling_region", 0, {0, 0, 30, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLayoutTest, SiblingBandWidensTheSibling) {
  Child(1, 40, 20);
  Child(2, 30, 50);
  u32 c = Child(3, 30, 10);
  FrameLayoutAdd(parent, 1, 0x100 | 0x40, -1);
  FrameLayoutAdd(parent, 2, 0x200 | 0x40 | FRAME_LAYOUT_GRID, -1);
  // Below the whole low row, not only below its sibling.
  FrameLayoutAdd(parent, 3, FRAME_LAYOUT_AFTER_Y | FRAME_LAYOUT_MIN_X | FRAME_LAYOUT_SIBLING_BAND,
                 1);
  FrameLayoutPass();
  EXPECT_EQ(Local(c), (std::vector<float>{0, 50, 30, 60}));
}

TEST_F(FrameLayoutTest, HiddenChildrenCanTakeNoRoom) {
  u32 a = Child(1, 40, 20, FRAME_STYLE_HIDDEN);
  u32 b = Child(2, 30, 10);
  FrameLayoutAdd(parent, 1, 0x100 | 0x40 | FRAME_LAYOUT_HIDDEN_EMPTY, -1);
  FrameLayoutAdd(parent, 2, FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_MIN_Y, -1);
  FrameLayoutPass();
  EXPECT_EQ(Local(b), (std::vector<float>{0, 0, 30, 10}));
  (void)a;
}

TEST_F(FrameLayoutTest, MissingChildStillTakesAPlace) {
  u32 b = Child(2, 30, 10);
  FrameLayoutAdd(parent, 1, 0x200 | 0x40, -1);  // no child 1
  FrameLayoutAdd(parent, 2, FRAME_LAYOUT_BEFORE_X | FRAME_LAYOUT_MIN_Y, -1);
  FrameLayoutPass();
  EXPECT_EQ(Local(b), (std::vector<float>{170, 0, 200, 10}));
}

TEST_F(FrameLayoutTest, MeasureAddsUpTheRows) {
  u32 f = Create(0);
  u32 left = Create(f, 1);
  u32 right = Create(f, 2);
  MeasuredSizes()[left] = {30, 15};
  MeasuredSizes()[right] = {50, 25};
  float out[2];
  FrameMeasureDefault(out, f);
  EXPECT_EQ(out[0], 0.0f) << "no anchors";
  FrameLayoutAdd(f, 1, 0x100 | 0x40, -1);
  FrameLayoutAdd(f, 2, 0x200 | 0x40 | FRAME_LAYOUT_GRID, -1);
  FrameMeasureDefault(out, f);
  EXPECT_EQ(out[0], 90.0f);
  EXPECT_EQ(out[1], 25.0f);
  u32 centre = Create(f, 3);
  MeasuredSizes()[centre] = {20, 5};
  FrameLayoutAdd(f, 3, 0x40 | FRAME_LAYOUT_GRID, -1);
  FrameMeasureDefault(out, f);
  EXPECT_EQ(out[0], 140.0f);
}

TEST_F(FrameLayoutTest, MeasureOfARelativeGridAnchor) {
  u32 f = Create(0);
  MeasuredSizes()[Create(f, 1)] = {30, 15};
  MeasuredSizes()[Create(f, 2)] = {40, 15};
  FrameLayoutAdd(f, 1, 0x100 | 0x40, -1);
  // In the centre of the low row, but it must keep clear of its sibling.
  FrameLayoutAdd(f, 2, 0x40 | FRAME_LAYOUT_GRID | FRAME_LAYOUT_AFTER_X, -1);
  float out[2];
  FrameMeasureDefault(out, f);
  EXPECT_EQ(out[0], 2 * (30.0f + 10.0f) + 40.0f);
}

TEST_F(FrameLayoutTest, PopupChildrenAreIgnoredWhenMeasuring) {
  u32 f = Create(0);
  MeasuredSizes()[Create(f, 1, FRAME_STYLE_POPUP)] = {300, 300};
  MeasuredSizes()[Create(f, 2)] = {10, 10};
  FrameLayoutAdd(f, 1, 0x100 | 0x40, -1);
  FrameLayoutAdd(f, 2, 0x200 | 0x40 | FRAME_LAYOUT_GRID, -1);
  float out[2];
  FrameMeasureDefault(out, f);
  EXPECT_EQ(out[0], 10.0f);
}

TEST_F(FrameLayoutTest, ChildDestroyedWhileMeasuredStopsItsPlace) {
  u32 a = Child(1, 0, 0);
  u32 b = Child(2, 30, 10);
  MeasuredSizes().erase(a);
  Handlers()[FRAME_MSG_MEASURE] = [a](const FrameMsgHeader* hdr, void* msg, void*) {
    if (hdr->frameId == a) {
      FrameDestroy(a);
      return std::optional<u32>(0);
    }
    auto it = MeasuredSizes().find(hdr->frameId);
    if (it == MeasuredSizes().end())
      return std::optional<u32>();
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    m->outDims[0] = it->second.first;
    m->outDims[1] = it->second.second;
    return std::optional<u32>(0);
  };
  FrameLayoutAdd(parent, 1, 0x100 | 0x40, -1);
  FrameLayoutAdd(parent, 2, 0x200 | 0x40 | FRAME_LAYOUT_GRID, -1);
  FrameLayoutPass();
  EXPECT_FALSE(FrameIsValid(a));
  EXPECT_EQ(Local(b), (std::vector<float>{170, 0, 200, 10}));
}

}  // namespace
