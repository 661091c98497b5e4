#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

struct MarginsCase {
  const char* name;
  u32 flags;
  u32 inputMask;
  float given[2];
  std::vector<float> placed;   // x, y, width, height
  std::vector<float> margins;  // after the placement
};

void PrintTo(const MarginsCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameMarginsTest : public FrameFixture, public ::testing::WithParamInterface<MarginsCase> {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    parent = Create(0);
    Place(parent, 0, 0, 300, 200);
    FrameLayoutPass();
    child = Create(parent);
    AnswerMeasures();
    MeasuredSizes()[child] = {50, 20};
  }
  u32 parent = 0;
  u32 child = 0;
};

TEST_P(FrameMarginsTest, PlacesAndConsumes) {
  const MarginsCase& c = GetParam();
  float margins[4] = {0, 0, 300, 200};
  FrameMarginsParams params = {c.inputMask, c.given[0], c.given[1], 0, 0, 0, 0};
  FrameMarginsPlaceChild(child, c.flags, margins, &params);
  EXPECT_EQ((std::vector<float>{params.outX, params.outY, params.outWidth, params.outHeight}),
            c.placed);
  EXPECT_EQ(std::vector<float>(margins, margins + 4), c.margins);
  FrameLayoutPass();
  EXPECT_EQ(Rect(child), (std::vector<float>{c.placed[0], c.placed[1], c.placed[0] + c.placed[2],
                                             c.placed[1] + c.placed[3]}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameMarginsTest,
    ::testing::Values(
        MarginsCase{"left_bottom_consume_x",
                    0x4 | 0x1 | 0x80,
                    0,
                    {0, 0},
                    {0, 0, 50, 20},
                    {50, 0, 300, 200}},
        MarginsCase{"fill_width_consume_x",
                    0x20 | 0x1 | 0x80,
                    0,
                    {0, 0},
                    {0, 0, 300, 20},
                    {150, 0, 150, 200}},
        MarginsCase{"right_top_consume_y",
                    0x8 | 0x10 | 0x100,
                    0,
                    {0, 0},
                    {250, 180, 50, 20},
                    {0, 0, 300, 180}},
        MarginsCase{"centred", 0x2, 0, {0, 0}, {125, 90, 50, 20}, {0, 0, 300, 200}},
        MarginsCase{"given_width", 0x4 | 0x1, 0x1, {70, 0}, {0, 0, 70, 20}, {0, 0, 300, 200}},
        MarginsCase{"width_at_most", 0x4 | 0x1, 0x2, {30, 0}, {0, 0, 30, 20}, {0, 0, 300, 200}},
        MarginsCase{
            "height_at_least", 0x4 | 0x1 | 0x100, 0x20, {0, 40}, {0, 0, 50, 40}, {0, 40, 300, 200}},
        MarginsCase{"fill_height_consume_y",
                    0x4 | 0x40 | 0x100,
                    0,
                    {0, 0},
                    {0, 0, 50, 200},
                    {0, 100, 300, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameMarginsTest, MeasuringAddsUpWithoutPlacing) {
  float margins[4] = {0, 0, 300, 200};
  float occupied[2] = {0, 0};
  FrameMarginsMeasureChild(child, 0x4 | 0x1 | 0x80, margins, occupied, nullptr);
  FrameMarginsMeasureChild(child, 0x4 | 0x1 | 0x80, margins, occupied, nullptr);
  EXPECT_EQ(occupied[0], 100.0f);
  EXPECT_EQ(occupied[1], 20.0f);
  FrameMarginsMeasureInset(7, 0x1 | 0x10, margins, occupied);
  EXPECT_EQ(occupied[1], 34.0f);
  FramePlacement placement = {};
  FrameGetPosition(child, &placement);
  EXPECT_EQ(placement.anchorFlags, FRAME_PLACE_FORM) << "measuring placed the child";
}

TEST_F(FrameMarginsTest, EdgesNeverCross) {
  float margins[4] = {0, 0, 300, 200};
  FrameMarginsApply(500, 0x4, margins);
  EXPECT_EQ(margins[0], 300.0f);
  FrameMarginsApply(500, 0x10, margins);
  EXPECT_EQ(margins[3], 0.0f);
  EXPECT_ASSERT(FrameMarginsApply(1, 0x2, margins), "marginsFlags & EDGE_FLAGS");
}

TEST_F(FrameMarginsTest, MissingPlacementFlagsAssert) {
  float margins[4] = {0, 0, 300, 200};
  EXPECT_ASSERT(FrameMarginsPlaceChild(child, 0x1, margins, nullptr),
                "No horizontal placement flags were specified.");
  EXPECT_ASSERT(FrameMarginsPlaceChild(child, 0x4, margins, nullptr),
                "No vertical placement flags were specified.");
  FrameMarginsParams bad = {0x40, 0, 0, 0, 0, 0, 0};
  EXPECT_ASSERT(FrameMarginsPlaceChild(child, 0x5, margins, &bad),
                "params->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST");
}

}  // namespace
