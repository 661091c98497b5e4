// Post-processing through this back end on the software device: the
// frame's passes (render targets, the pass materials' own vertex and pixel
// programs) drawn for real and compared with golden pictures.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grpostproc.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"

namespace dxpostproc_test {

namespace {

constexpr u32 kSide = 128;
constexpr u32 kBackground = 0xFF101830;

class DxPostProcTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpUnitSquareView(kSide))
      return;
    PostProcInitialize();
  }
  void TearDown() override {
    PostProcShutdown();
    DxCoreTest::TearDown();
  }
  // A solid quad over (x0, y0)-(x1, y1) of the screen.
  void Quad(float x0, float y0, float x1, float y1, u32 colour) {
    const HGrMaterial material = GrMaterialCreateColorEx(&colour, GR_MATERIAL_DISABLE_CULLING, 0);
    const float rect[4] = {x0, y0, x1, y1};
    const HGrModel model = GrBuildQuadModel(rect, 1, GR_QUAD_LAYOUT_UNIT, material);
    HandleClose(material);
    GrModelSetTransform(model);
    GrModelSetWorldTransform(model, 0);
    handles.push_back(model);
    models.push_back(model);
  }
  // One frame through post-processing, read back.
  std::vector<u32> Frame() {
    PostProcUpdate(0.02f);
    std::vector<HGrModel> list = models;
    PostProcRenderScene(&list, nullptr, 1, kBackground);
    std::vector<u32> pixels(kSide * kSide);
    EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
    return pixels;
  }
  u32 Pixel(const std::vector<u32>& pixels, u32 x, u32 y) {
    return pixels[y * kSide + x] & 0xFFFFFF;
  }

  std::vector<HGrModel> models;
};

// A bright bar and a dim one on a dark ground (the projection has y up):
// the bloom spreads the bright one's light past its edges and brightens it;
// the far background gains only its own faint bloom.
TEST_F(DxPostProcTest, BloomScene) {
  ASSERT_EQ(PostProcGetValues().allowedMask, 0xFFFFFFFFu) << "tier 2 passes the capability test";
  Quad(0.2f, 0.4f, 0.8f, 0.55f, 0xFFFFF0C0);
  Quad(0.45f, 0.1f, 0.55f, 0.3f, 0xFF604020);
  const std::vector<u32> plain = Frame();
  PostProcSetBloom(1, 0);
  const std::vector<u32> bloom = Frame();
  const auto green = [](u32 p) { return (p >> 8) & 0xFF; };
  // Just outside the bright bar: lit by the bloom.
  EXPECT_GT(green(Pixel(bloom, 64, 48)), green(Pixel(plain, 64, 48)) + 8);
  // A far corner.
  EXPECT_LT(green(Pixel(bloom, 2, 125)), green(Pixel(plain, 2, 125)) + 8);
  DxExpectGolden(bloom, kSide, kSide, "postproc_bloom");
}

// The same scene with a tint and the wavy distortion: the grid's vertices
// move (the bars' edges bend), the picture takes the tint.
TEST_F(DxPostProcTest, DistortedTintedScene) {
  Quad(0.2f, 0.4f, 0.8f, 0.55f, 0xFFFFF0C0);
  Quad(0.45f, 0.1f, 0.55f, 0.3f, 0xFF604020);
  PostProcSetBloom(0.3f, 0);
  PostProcBlendIn(0.01f);
  PostProcSetTint(0.6f, 0xFF3080FF, 0.5f);
  PostProcSetDistortion(0.04f, 6, 2);
  for (u32 i = 0; i < 20; ++i)
    PostProcUpdate(0.05f);
  DxExpectGolden(Frame(), kSide, kSide, "postproc_distortion");
}

}  // namespace

}  // namespace dxpostproc_test
