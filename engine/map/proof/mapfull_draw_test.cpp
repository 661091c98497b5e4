// The full generated map drawn at 1024 x 768 by the software graphics device
// through the Direct3D 9-class back end and compared with its golden
// pictures (testdata/; QV_GPU_WRITE_GOLDEN=1 rewrites a missing or
// differing one): a terrain patch by the water under the sky and the fog,
// and the whole map from above.
#include <gtest/gtest.h>

#include "engine/map/proof/mapfull_test_util.h"

namespace MapFull {
namespace {

constexpr u32 kWidth = 1024, kHeight = 768;

class FullMapPicture : public CFullMapTest {};

// Low over the shore of a valley, looking across the water at the hills:
// the sky fills the top, the far hills fade into the fog, the near ground
// shows its three tiles and the props on the slopes.
TEST_F(FullMapPicture, TerrainPatchWithSkyFogAndWater) {
  if (!SetUpFullMap(kWidth, kHeight))
    return;
  // From over the north-west valley's water south-east across the map.
  const float eye[3] = {2500.0f, 8500.0f, -(WATER_ALTITUDE + 200.0f)};
  const float target[3] = {9000.0f, 3000.0f, -(WATER_ALTITUDE + 350.0f)};
  FrameCounts counts;
  const std::vector<u32> pixels = Settle(eye, target, kWidth, kHeight, &counts);
  EXPECT_TRUE(counts.reflection) << "the water is in view";
  // The near tree at the right, in the bark brown of the texture beside its
  // model (a model waits, undrawn, until its textures have loaded).
  const u32 tree = pixels[700 * kWidth + 816];
  const u32 r = (tree >> 16) & 0xFF, g = (tree >> 8) & 0xFF, b = tree & 0xFF;
  EXPECT_TRUE(r > 60 && r > g + 30 && g > b) << "the tree's brown, not " << std::hex << tree;
  // The sky's dome, drawn on the far plane, covers the whole top of the
  // view in its blue, bluer than the fog colour (red 160, blue 200) the
  // frame is cleared to.
  u32 fogged = 0;
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < kWidth; ++x) {
      const u32 sky = pixels[y * kWidth + x];
      fogged += (sky & 0xFF) < ((sky >> 16) & 0xFF) + 50;
    }
  EXPECT_EQ(fogged, 0u) << "pixels of the top rows without the sky";
  DxExpectGolden(pixels, kWidth, kHeight, "fullmap_patch");
}

// High over the middle of the map looking straight down (north up): every
// terrain chunk, the ring of props and the water in the valleys.
TEST_F(FullMapPicture, WholeMapFromAbove) {
  if (!SetUpFullMap(kWidth, kHeight))
    return;
  const float eye[3] = {SIDE / 2, SIDE / 2 - 1.0f, -9500.0f};
  const float target[3] = {SIDE / 2, SIDE / 2, 0.0f};
  // A wide lens, so the whole map fits from below the props' view distance.
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.8f, 40000.0f, GR_PERSPECTIVE_HORIZONTAL);
  FrameCounts counts;
  const std::vector<u32> pixels = Settle(eye, target, kWidth, kHeight, &counts);
  EXPECT_GT(counts.byGroup[3], 0u) << "props are drawn";
  DxExpectGolden(pixels, kWidth, kHeight, "fullmap_above");
}

}  // namespace
}  // namespace MapFull
