// Layout of child controls: rows, columns, spacers, margins and dims over
// the frame system's margins placement.
#include "engine/controls/ctllayout.h"

#include <vector>

#include "engine/frame/frametest.h"

namespace {

using namespace frametest;
using Ui::CLayout;
constexpr u32 NEAR = CLayout::PLACE_NEAR;
constexpr u32 CENTRE = CLayout::PLACE_CENTRE;
constexpr u32 FAR = CLayout::PLACE_FAR;
constexpr u32 FILL = CLayout::PLACE_FILL;

// A parent of 200 x 100 at the screen's origin with children 1 to 4, each
// measuring 20 x 10 unless a test says otherwise.
class CtlLayoutTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    AnswerMeasures();
    parent = Create(0);
    Place(parent, 0, 0, 200, 100);
    for (u32 id = 1; id <= 4; ++id) {
      child[id] = Create(parent, id);
      MeasuredSizes()[child[id]] = {20, 10};
    }
    CLayoutInit(&layout);
    CLayoutSetFrame(&layout, parent);
  }
  void TearDown() override {
    CLayoutFree(&layout);
    FrameFixture::TearDown();
  }
  void Arrange() {
    const float rect[4] = {0, 0, 200, 100};
    CLayoutArrange(&layout, rect);
    FrameLayoutPass();
  }
  std::vector<float> Measure(float w, float h) {
    float avail[2] = {w, h}, out[2];
    CLayoutMeasure(out, &layout, avail);
    return {out[0], out[1]};
  }
  CLayout layout;
  u32 parent = 0;
  u32 child[5] = {};
};

TEST_F(CtlLayoutTest, ARowOfConsumingControlsPlacesEachAfterTheLast) {
  CLayoutBeginGroupEx(&layout, NEAR, NEAR, true);
  const float margins[4] = {2, 0, 3, 0};
  for (u32 id = 1; id <= 3; ++id)
    CLayoutAddControl(&layout, id, NEAR, NEAR, true)->SetMargins(margins);
  CLayoutEndGroup(&layout);
  EXPECT_EQ(Measure(0, 0), (std::vector<float>{75, 10}));
  Arrange();
  EXPECT_EQ(Rect(child[1]), (std::vector<float>{2, 90, 22, 100}));
  EXPECT_EQ(Rect(child[2]), (std::vector<float>{27, 90, 47, 100}));
  EXPECT_EQ(Rect(child[3]), (std::vector<float>{52, 90, 72, 100}));
}

TEST_F(CtlLayoutTest, AHiddenChildTakesNoSpaceUnlessItKeepsIt) {
  struct Case {
    const char* name;
    bool keepSpace;
    bool exists;
    std::vector<float> second;
  };
  const Case cases[] = {
      {"hidden, no keep-space", false, true, {0, 90, 20, 100}},
      {"hidden, keeps its space", true, true, {0, 80, 20, 90}},
      {"no such child", true, false, {0, 90, 20, 100}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    CLayoutDestroyNodes(&layout);
    CLayoutBeginGroup(&layout, NEAR, NEAR, true);
    CLayoutAddControl(&layout, t.exists ? 1 : 9, NEAR, NEAR, true)->KeepSpaceWhenHidden(
        t.keepSpace);
    CLayoutAddControl(&layout, 2, NEAR, NEAR, true);
    CLayoutEndGroup(&layout);
    FrameShow(child[1], false);
    Arrange();
    EXPECT_EQ(Rect(child[2]), t.second);
  }
}

TEST_F(CtlLayoutTest, ASpacerTakesItsSizeOnlyAlongItsGroup) {
  // A spacer placed left inside a column consumes nothing horizontally and,
  // placed at the top, takes its size from the top.
  CLayoutBeginGroup(&layout, NEAR, NEAR, true);
  CLayoutAddSize(&layout, 15, NEAR, NEAR);
  CLayoutAddControl(&layout, 1, NEAR, NEAR, true);
  CLayoutEndGroup(&layout);
  EXPECT_EQ(Measure(0, 0), (std::vector<float>{20, 25}));
  Arrange();
  EXPECT_EQ(Rect(child[1]), (std::vector<float>{0, 75, 20, 85}));
}

TEST_F(CtlLayoutTest, DimsShapeTheRequest) {
  struct Case {
    const char* name;
    float dims[2];
    u32 type;
    u32 hPlace;
    std::vector<float> rect;
  };
  const Case cases[] = {
      {"exact (0, 20): width from the content, 20 high", {0, 20}, CLayout::DIMS_EXACT, NEAR,
       {0, 80, 20, 100}},
      {"exact (50, 30)", {50, 30}, CLayout::DIMS_EXACT, NEAR, {0, 70, 50, 100}},
      {"exact width on a filled axis is at most", {50, 0}, CLayout::DIMS_EXACT, FILL,
       {0, 90, 200, 100}},
      {"minimum (30, 0)", {30, 0}, CLayout::DIMS_MIN, NEAR, {0, 90, 30, 100}},
      {"maximum (12, 0)", {12, 0}, CLayout::DIMS_MAX, FAR, {188, 90, 200, 100}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    CLayoutDestroyNodes(&layout);
    CLayoutBeginGroup(&layout, FILL, NEAR, true);
    CLayoutAddControl(&layout, 1, t.hPlace, NEAR, true)->SetDims(t.dims, t.type);
    CLayoutEndGroup(&layout);
    Arrange();
    EXPECT_EQ(Rect(child[1]), t.rect);
  }
}

TEST_F(CtlLayoutTest, MeasuringWithNothingAvailableMeansUnbounded) {
  float seen[2] = {0, 0};
  Handlers()[FRAME_MSG_MEASURE] = [&](const FrameMsgHeader* hdr, void* msg, void*) {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (hdr->frameId == child[1]) {
      seen[0] = m->availWidth;
      seen[1] = m->availHeight;
    }
    m->outDims[0] = 20;
    m->outDims[1] = 10;
    return std::optional<u32>(0);
  };
  CLayoutBeginGroup(&layout, NEAR, NEAR, true);
  const float margins[4] = {1, 2, 3, 4};
  CLayoutAddControl(&layout, 1, NEAR, NEAR, true)->SetMargins(margins);
  CLayoutAddControl(&layout, 2, CENTRE, NEAR, true);
  CLayoutEndGroup(&layout);
  EXPECT_EQ(Measure(0, 0), (std::vector<float>{24, 26}));
  EXPECT_EQ(seen[0], 100000 - 4);
  EXPECT_EQ(seen[1], 100000 - 6);
  // Without nodes the layout needs nothing.
  CLayout empty;
  float out[2] = {5, 5};
  const float avail[2] = {0, 0};
  CLayoutMeasure(out, &empty, avail);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

// A column walked twice, measured and placed, takes the room it measured:
// children stacked from the top with their gaps, a hidden child skipped,
// the measure flags at their own width and the place flags filling it.
TEST_F(CtlLayoutTest, AColumnPlacesWhatItMeasured) {
  struct Case {
    const char* name;
    bool secondShown;
    std::vector<float> occupied;
    std::vector<float> third;
  };
  const Case cases[] = {
      {"all shown", true, {30, 35}, {0, 65, 200, 75}},
      {"the second hidden", false, {30, 25}, {0, 75, 200, 85}},
  };
  MeasuredSizes()[child[1]] = {30, 10};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    FrameShow(child[2], t.secondShown);
    auto walk = [&](CtlColumn& c) {
      c.Place(child[1], c.apply ? 0x130 : 0x114);
      c.Inset(5);
      c.Place(child[2], c.apply ? 0x130 : 0x114);
      c.Place(child[3], c.apply ? 0x130 : 0x114, 25);
    };
    CtlColumn measured = {false, {0, 0, 200, 100}};
    walk(measured);
    EXPECT_EQ(std::vector<float>(measured.occupied, measured.occupied + 2), t.occupied);
    EXPECT_EQ(measured.width, 30);
    CtlColumn placed = {true, {0, 0, 200, 100}};
    walk(placed);
    FrameLayoutPass();
    EXPECT_EQ(Rect(child[1]), (std::vector<float>{0, 90, 200, 100}));
    EXPECT_EQ(Rect(child[3]), t.third);
    EXPECT_EQ(100 - placed.margins[3], t.occupied[1]) << "the room taken from the top";
  }
}

TEST_F(CtlLayoutTest, MisuseAsserts) {
  EXPECT_ASSERT(CLayoutEndGroup(&layout), "m_nodes.Count()");
  EXPECT_ASSERT(CLayoutBeginGroup(&layout, 4, NEAR, true),
                "No valid case for switch variable 'hPlace'");
  CLayoutDestroyNodes(&layout);
  CLayoutBeginGroup(&layout, NEAR, NEAR, true);
  EXPECT_ASSERT(CLayoutAddSize(&layout, 5, FILL, NEAR),
                "!IS_TRUE(marginFlags & (FILL_H | FILL_V))");
  CLayoutDestroyNodes(&layout);
  // Two root groups are not one description.
  CLayoutBeginGroup(&layout, NEAR, NEAR, true);
  CLayoutEndGroup(&layout);
  CLayoutBeginGroup(&layout, NEAR, NEAR, true);
  CLayoutEndGroup(&layout);
  const float rect[4] = {0, 0, 200, 100};
  EXPECT_ASSERT(CLayoutArrange(&layout, rect), "index == m_nodes.Count() - 1");
  CLayout unbound;
  CLayoutBeginGroup(&unbound, NEAR, NEAR, true);
  CLayoutEndGroup(&unbound);
  EXPECT_ASSERT(CLayoutArrange(&unbound, rect), "m_frameId");
  CLayoutFree(&unbound);
}

}  // namespace
