// A map overlay drawn by the software graphics device through the
// Direct3D 9-class back end: a ring texture laid on the default map's flat
// ground under a camera looking down at it. The picture is in testdata/
// (see the map README for rewriting it).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"

namespace {

constexpr u32 kSide = 48;

// A 32 x 32 yellow ring, transparent inside and out.
HHandle RingTexture() {
  const Coord2u dims{32, 32};
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
  auto* pixels = reinterpret_cast<u32*>(bits[0]);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      pixels[y * 32 + x] = r > 8.0f && r < 13.0f ? 0xFFFFD020u : 0x00000000u;
    }
  return GrTextureCreate(bits, GR_FORMAT_ARGB_8888, dims, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
}

class MapOverlayDrawTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kSide, kSide))
      return;
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  }
  void TearDown() override {
    if (MapIsCreated())
      MapDestroy();
    DxCoreTest::TearDown();
  }
};

TEST_F(MapOverlayDrawTest, ARoundOverlayLiesOnTheGround) {
  if (IsSkipped())
    return;
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 20000.0f, GR_PERSPECTIVE_HORIZONTAL);
  // Straight down onto (100, 100) from 600 above the ground (z -100).
  const Coord3f eye{100, 99, -700}, target{100, 100, -100}, up{0, 1, 0};
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
  HHandle ring = RingTexture();
  HMapOverlay overlay = MapOverlayCreateRadius(150.0f, 1, &ring, nullptr);
  const float orientation[2] = {0.0f, 1.0f};
  MapOverlaySetPlacement(overlay, {100, 100, 0, 0}, orientation);
  Coord3f dir;
  MapUpdate(0.1f, eye, target, up, &dir);
  std::vector<u32> pixels(kSide * kSide);
  for (int frame = 0; frame < 2; ++frame) {
    TArray<HHandle> models(8);
    MapRender(0.1f, &models, nullptr, nullptr, nullptr);
    MapOverlayState state{};
    ASSERT_TRUE(MapOverlayGetState(overlay, &state));
    ASSERT_NE(state.model, nullptr);
    GrModelSetTransform(state.model);
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF305030);
    GrDeviceRenderModels(device, 1, &state.model, 0);
    EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
    GrDeviceEndFrame(device);
  }
  DxExpectGolden(pixels, kSide, kSide, "overlay_ring");
  HandleClose(overlay);
  HandleClose(ring);
}

}  // namespace
