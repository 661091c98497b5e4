// The shader materials drawn by the software graphics device through the
// Direct3D 9-class back end: each program's arithmetic on solid textures,
// read back from the frame. The second layer shows where the base's alpha
// is above one half; the blended materials take their alpha from the base.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/model/shaders/mdlshaders.h"

namespace {

constexpr u32 kSide = 16;
constexpr u32 kBackground = 0xFF204060;

class ModelShaderDrawTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpUnitSquareView(kSide))
      return;
  }
  // The centre pixel (RGB) of a quad drawn with the material over the
  // background.
  u32 Draw(ModelShaderKind kind, const std::vector<u32>& colours) {
    std::vector<HGrTexture> textures;
    for (u32 c : colours) textures.push_back(GrTextureCreateColor(&c));
    const ModelShaderData data = ModelShaderMaterialData(kind);
    const HGrMaterial material =
        GrMaterialCreateFromData(data.size, data.bytes, u32(textures.size()), textures.data(), 0,
                                 nullptr, GR_MATERIAL_DISABLE_CULLING);
    const float rect[4] = {0, 0, 1, 1};
    const HGrModel model = GrBuildQuadModel(rect, 1, GR_QUAD_LAYOUT_UNIT, material);
    GrModelSetTransform(model);
    GrModelSetWorldTransform(model, 0);
    std::vector<u32> pixels(kSide * kSide);
    for (int frame = 0; frame < 2; ++frame) {
      GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, kBackground);
      GrDeviceRenderModels(device, 1, &model, 0);
      EXPECT_TRUE(
          GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
      GrDeviceEndFrame(device);
    }
    HandleClose(model);
    HandleClose(material);
    for (HGrTexture t : textures) HandleClose(t);
    return pixels[(kSide / 2) * kSide + kSide / 2] & 0xFFFFFF;
  }
};

u32 Channel(u32 pixel, u32 shift) { return (pixel >> shift) & 0xFF; }

TEST_F(ModelShaderDrawTest, TheDetailLayerShowsWhereTheBaseAlphaIsAboveOneHalf) {
  if (IsSkipped()) return;
  const u32 detail = 0xFF003000;  // green 0x30 added where it shows
  for (ModelShaderKind kind : {MDL_SHADER_TWO_OPAQUE_Q0, MDL_SHADER_TWO_OPAQUE_Q1}) {
    SCOPED_TRACE(kind);
    // Alpha 0x60: below one half (an alpha of 0 may lose its colour in the
    // texture format).
    const u32 hidden = Draw(kind, {0x60402010, detail});
    const u32 shown = Draw(kind, {0xFF402010, detail});
    EXPECT_NE(hidden, kBackground & 0xFFFFFF) << "opaque: drawn over the background";
    EXPECT_NEAR(int(Channel(shown, 8)) - int(Channel(hidden, 8)), 0x30, 2);
    EXPECT_NEAR(Channel(shown, 16), Channel(hidden, 16), 1);
    EXPECT_NEAR(Channel(shown, 0), Channel(hidden, 0), 1);
  }
}

TEST_F(ModelShaderDrawTest, QualityOneDoublesTheLitBase) {
  if (IsSkipped()) return;
  const u32 base = 0x60201008;  // alpha below one half: no detail
  const u32 q0 = Draw(MDL_SHADER_TWO_OPAQUE_Q0, {base, 0xFF000000});
  const u32 q1 = Draw(MDL_SHADER_TWO_OPAQUE_Q1, {base, 0xFF000000});
  for (u32 shift : {0u, 8u, 16u}) EXPECT_NEAR(Channel(q1, shift), 2 * Channel(q0, shift), 2);
}

TEST_F(ModelShaderDrawTest, BlendedMaterialsTakeTheirAlphaFromTheBase) {
  if (IsSkipped()) return;
  for (ModelShaderKind kind : {MDL_SHADER_TWO_Q0, MDL_SHADER_TWO_Q1, MDL_SHADER_THREE_Q1}) {
    SCOPED_TRACE(kind);
    const std::vector<u32> clear = {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF};
    const std::vector<u32> solid = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const u32 layers = kind == MDL_SHADER_THREE_Q1 ? 3 : 2;
    EXPECT_EQ(Draw(kind, {clear.begin(), clear.begin() + layers}), kBackground & 0xFFFFFF)
        << "base alpha 0: nothing drawn";
    EXPECT_NE(Draw(kind, {solid.begin(), solid.begin() + layers}), kBackground & 0xFFFFFF);
  }
}

}  // namespace
