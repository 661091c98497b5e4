// Shared art: the band's caps and middle, the quad's vertex format and
// corners, the panel's borders.
#include "game/ui/uiart.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frametest.h"

namespace {

using frametest::FrameFixture;

class UiArtTest : public FrameFixture {};

TEST_F(UiArtTest, BandCapsAndMiddleByWidth) {
  struct Case {
    float w;
    float capEnd, rightStart, u;
  };
  const Case cases[] = {
      {1024, 384, 640, 0.75f},          // caps of 384, middle of 256
      {768, 384, 384, 0.75f},           // caps meet, no middle
      {600, 300, 300, 300.0f / 384},    // two caps of 300 meeting in the middle
  };
  for (const Case& c : cases) {
    const float size[2] = {c.w, 200};
    UiBandVertex v[8];
    UiBandArtVertices(size, v);
    EXPECT_FLOAT_EQ(v[0].x, 0) << c.w;
    EXPECT_FLOAT_EQ(v[2].x, c.capEnd) << c.w;
    EXPECT_FLOAT_EQ(v[4].x, c.rightStart) << c.w;
    EXPECT_FLOAT_EQ(v[6].x, c.w) << c.w;
    EXPECT_FLOAT_EQ(v[2].u, c.u) << c.w;
    EXPECT_FLOAT_EQ(v[4].u, c.u) << c.w;
    EXPECT_FLOAT_EQ(v[0].u, 1.0f / 1024) << c.w;
    EXPECT_FLOAT_EQ(v[6].u, 0) << c.w;  // the right cap is the left one mirrored
    // 128 units along the top edge.
    EXPECT_FLOAT_EQ(v[0].y, 200);
    EXPECT_FLOAT_EQ(v[1].y, 72);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f / 256);
    EXPECT_FLOAT_EQ(v[1].v, 255.0f / 256);
  }
}

TEST(UiBuildQuad, FormatAndCornersPerTextureSet) {
  EXPECT_EQ(UiQuadVertexFormat(1), 257u);
  EXPECT_EQ(UiQuadVertexFormat(2), 769u);
  const float size[2] = {40, 20};
  const float extents[2][2] = {{0.5f, 0.25f}, {1, 1}};
  const float origins[2][2] = {{0.25f, 0.5f}, {0, 0}};
  std::vector<float> v = UiQuadVertices(size, 2, extents, origins);
  const std::vector<float> expected = {
      0,  20, 0, 0.25f, 0.5f,  0, 0,  // top left
      40, 20, 0, 0.75f, 0.5f,  1, 0,  // top right
      0,  0,  0, 0.25f, 0.75f, 0, 1,  // bottom left
      40, 0,  0, 0.75f, 0.75f, 1, 1,  // bottom right
  };
  EXPECT_EQ(v, expected);
}

TEST_F(UiArtTest, PanelBordersAndNoNonClientPart) {
  u32 f = Create(0, 1);
  FrameAddClass(f, &UiPanelArtProc, 0);
  float b[4];
  FrameGetBorderMetrics(b, f);
  EXPECT_EQ(std::vector<float>(b, b + 4), (std::vector<float>{8, 10, 16, 14}));
}

}  // namespace
