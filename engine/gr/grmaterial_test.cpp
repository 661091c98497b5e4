#include "engine/gr/grmaterial.h"

#include <bit>
#include <string>
#include <vector>

#include "engine/gr/grmatdata.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

// Textures for materials, closed at the end of the test.
class GrMaterialTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    for (HGrTexture t : textures) HandleClose(t);
    GrDeviceTest::TearDown();
  }
  HGrTexture Texture() {
    textures.push_back(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
    return textures.back();
  }
  std::vector<HGrTexture> Textures(u32 count) {
    std::vector<HGrTexture> list;
    for (u32 i = 0; i < count; ++i) list.push_back(Texture());
    return list;
  }
  std::vector<HGrTexture> textures;
};

CGrMaterial* M(HGrMaterial handle) {
  return IGrMaterialFromHandle(handle);
}

TEST_F(GrMaterialTest, EqualRequestsShareOneMaterialShaderAndCollage) {
  std::vector<HGrTexture> tex = Textures(2);
  const u32 ops[] = {0, 13};
  HGrMaterial a = GrMaterialCreate(2, tex.data(), ops, nullptr, nullptr, nullptr, 0, 0);
  HGrMaterial b = GrMaterialCreate(2, tex.data(), ops, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(M(a), M(b));
  GrMaterialRenderInfo ia = IGrMaterialGetRenderInfo(M(a));
  EXPECT_EQ(ia.sortOrder, 2u);
  // Another flag word is another material on the same shader and collage
  // (flag 0x4 takes no part in the shader).
  HGrMaterial c = GrMaterialCreate(2, tex.data(), ops, nullptr, nullptr, nullptr, 0x4, 0);
  EXPECT_NE(M(c), M(a));
  GrMaterialRenderInfo ic = IGrMaterialGetRenderInfo(M(c));
  EXPECT_EQ(ic.shaderId, ia.shaderId);
  EXPECT_EQ(ic.collageId, ia.collageId);
  // Other textures: another collage, the same shader.
  std::vector<HGrTexture> other = Textures(2);
  HGrMaterial d = GrMaterialCreate(2, other.data(), ops, nullptr, nullptr, nullptr, 0, 0);
  GrMaterialRenderInfo id = IGrMaterialGetRenderInfo(M(d));
  EXPECT_NE(id.collageId, ia.collageId);
  EXPECT_EQ(id.shaderId, ia.shaderId);
  for (HGrMaterial m : {a, b, c, d}) HandleClose(m);
  // The last reference takes the ids with it.
  EXPECT_FALSE(GrIdIsValid(DDI_ID_SHADER, ia.shaderId));
  EXPECT_FALSE(GrIdIsValid(DDI_ID_COLLAGE, ia.collageId));
}

TEST_F(GrMaterialTest, LayersBelowTheTopmostLoadAreDropped) {
  std::vector<HGrTexture> tex = Textures(3);
  const u32 ops[] = {13, 0, 3};
  HGrMaterial material = GrMaterialCreate(3, tex.data(), ops, nullptr, nullptr, nullptr, 0, 0);
  CGrMaterial* m = M(material);
  ASSERT_EQ(m->m_collage->m_texture.size(), 2u);
  EXPECT_EQ(m->m_collage->m_texture[0], IGrTextureFromHandle(tex[1]));
  EXPECT_EQ(m->m_shader->m_ops, (std::vector<u32>{0, 3}));
  EXPECT_FALSE(m->m_shader->m_flags & GR_SHADER_OVERLAY);
  HandleClose(material);

  // Without a load layer above it the base stays and draws over the scene.
  const u32 overlay[] = {13, 3};
  material = GrMaterialCreate(2, tex.data(), overlay, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(M(material)->m_collage->m_texture.size(), 2u);
  EXPECT_TRUE(M(material)->m_shader->m_flags & GR_SHADER_OVERLAY);
  HandleClose(material);
}

TEST_F(GrMaterialTest, SortOrdersAreChosenAndCorrected) {
  struct Case {
    u32 op;
    u32 layerFlags;
    u32 flags;
    u32 sortOrder;
    u32 expectedOrder;
    u32 expectedShaderBits;
    const char* log;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 2, 0, nullptr},
      {0, 0, 0x200000, 0, 13, 0x1000000 | GR_SHADER_CULL_CW, nullptr},
      {0, 0, 0x300000, 0, 12, 0x800000, nullptr},
      {0, 0, 0x400000, 0, 14, 0x2000000, nullptr},
      {0, 0, 0, 11, 2, 0, "Sort order 11 not valid for opaque material"},
      {0, 0, 0, 13, 13, 0, nullptr},
      {3, 0, 0, 0, 11, GR_SHADER_TRANSLUCENT, nullptr},
      {3, 0, 0, 2, 11, GR_SHADER_TRANSLUCENT, "Sort order 2 not valid for translucent material"},
      {3, 0, 0, 5, 5, GR_SHADER_TRANSLUCENT, nullptr},
      {0, 0, 0, 1, 1, GR_SHADER_SORT_FIRST, nullptr},
      // A high alpha reference keeps an alpha-using base opaque.
      {7, GR_TEXFLAG_HIGH_ALPHA_REF, 0, 0, 2, 0, nullptr},
      {7, 0, 0, 0, 11, GR_SHADER_TRANSLUCENT | GR_SHADER_ORDERED, nullptr},
  };
  HGrTexture texture = Texture();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " flags 0x" << std::hex << c.flags
                                    << std::dec << " order " << c.sortOrder);
    for (int call = 0; call < 2; ++call) {  // logged at every creation
      LogCapture log;
      HGrMaterial material =
          GrMaterialCreate(1, &texture, &c.op, &c.layerFlags, nullptr, nullptr, c.flags,
                           c.sortOrder);
      GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(M(material));
      EXPECT_EQ(info.sortOrder, c.expectedOrder);
      EXPECT_EQ(info.shaderFlags & c.expectedShaderBits, c.expectedShaderBits);
      EXPECT_EQ(bool(info.shaderFlags & GR_SHADER_TRANSLUCENT),
                bool(c.expectedShaderBits & GR_SHADER_TRANSLUCENT));
      std::vector<std::string> lines = log.Lines();
      EXPECT_EQ(lines, c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
      HandleClose(material);
    }
  }
}

TEST_F(GrMaterialTest, TriangleSortFlagsStayOnlyWithOrderedTranslucency) {
  HGrTexture texture = Texture();
  struct Case {
    u32 op;
    bool kept;
  };
  for (const Case& c : {Case{0, false}, Case{3, false}, Case{7, true}}) {
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &c.op, nullptr, nullptr, nullptr, 0x40000, 0);
    EXPECT_EQ(bool(M(material)->m_flags & 0x40000), c.kept) << c.op;
    HandleClose(material);
  }
}

TEST_F(GrMaterialTest, TheBackEndReadsFixedPassesThroughTheCallbacks) {
  std::vector<HGrTexture> tex = Textures(2);
  const u32 ops[] = {0, 13};
  const s32 arrays[] = {0, 1};
  HGrMaterial material = GrMaterialCreate(2, tex.data(), ops, nullptr, arrays, nullptr, 0, 0);
  GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(M(material));
  EXPECT_EQ(IGrMaterialGetTexArrayRange(M(material)), 2u);

  u32 count = 0;
  const u32* ids = nullptr;
  ASSERT_TRUE(DdiMaterialGetData(info.collageId, &count, &ids));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(ids[1], IGrTextureGetId(IGrTextureFromHandle(tex[1])));

  // A budget of two records per pass spreads the layers over two passes.
  u32 capacity[4] = {2, 2};
  GrStageDef stages[GR_STAGES_MAX];
  u32 shaderFlags = 0;
  bool last = true;
  ASSERT_TRUE(DdiShaderGetStage(info.shaderId, 0, capacity, stages, &shaderFlags, &last));
  EXPECT_EQ(shaderFlags, info.shaderFlags);
  EXPECT_FALSE(last);
  EXPECT_EQ(capacity[0], 2u);
  EXPECT_EQ(stages[0].argFlags, 0x1u);
  EXPECT_EQ(stages[0].colorOp, 0u);
  EXPECT_EQ(stages[0].texLayer, 0);
  EXPECT_EQ(stages[0].texArray, 0);
  EXPECT_EQ(stages[1].alphaOp, GR_TEXOPS);
  EXPECT_EQ(stages[1].colorOp, 0u);
  ASSERT_TRUE(DdiShaderGetStage(info.shaderId, 1, capacity, stages, &shaderFlags, &last));
  EXPECT_TRUE(last);
  EXPECT_EQ(stages[0].texLayer, 1);
  EXPECT_EQ(stages[0].texArray, 1);
  EXPECT_EQ(stages[1].colorOp, 13u);  // frame-buffer modulate
  EXPECT_FALSE(DdiShaderIsBinary(info.shaderId));
  HandleClose(material);
}

TEST_F(GrMaterialTest, ExplicitPassesKeepTheirRecordsAndFallBackWhenTheyDoNotFit) {
  std::vector<HGrTexture> tex = Textures(2);
  const u32 bufferOp[] = {0, 20};
  const u32 stageCount[] = {2, 1};
  const u32 argFlags[] = {0x1, 0x1, 0x1};
  const HGrTexture stageTextures[] = {tex[0], nullptr, tex[1]};
  const u32 colorOps[] = {0, 13, 0};
  const u32 alphaOps[] = {16, 16, 16};
  const u32 flags[] = {GR_TEXFLAG_CARRY, 0, 0};
  HGrMaterial material = GrMaterialCreatePasses(2, bufferOp, stageCount, 3, argFlags,
                                                stageTextures, colorOps, alphaOps, flags,
                                                nullptr, nullptr, 0, 0);
  CGrMaterial* m = M(material);
  // The missing texture leaves its stage without a layer and the collage
  // without it.
  ASSERT_EQ(m->m_collage->m_texture.size(), 2u);
  const std::vector<GrStageDef>& r = m->m_shader->m_records;
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].texLayer, 0);
  EXPECT_EQ(r[1].texLayer, -1);
  EXPECT_TRUE(r[1].texFlags & GR_TEXFLAG_CARRY);  // carried within the pass
  EXPECT_EQ(r[2].colorOp, 0u);
  EXPECT_EQ(r[2].alphaOp, GR_TEXOPS);
  EXPECT_EQ(r[2].argFlags, 0x7FFFFFFFu);
  EXPECT_EQ(r[3].texLayer, 1);
  EXPECT_FALSE(r[3].texFlags & GR_TEXFLAG_CARRY);
  EXPECT_EQ(r[4].colorOp, 5u);  // reversed blend 20 stored as 5

  GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(m);
  u32 capacity[2] = {7, 7};
  GrStageDef stages[GR_STAGES_MAX];
  u32 shaderFlags = 0;
  bool last = false;
  EXPECT_TRUE(DdiShaderGetStage(info.shaderId, 1, capacity, stages, &shaderFlags, &last));
  EXPECT_EQ(capacity[1], 2u);
  EXPECT_TRUE(last);
  capacity[0] = 2;
  EXPECT_FALSE(DdiShaderGetStage(info.shaderId, 0, capacity, stages, &shaderFlags, &last));
  EXPECT_EQ(capacity[0], 2u);
  EXPECT_EQ(stages[0].argFlags, 0x10u);
  EXPECT_EQ(stages[0].alphaOp, 16u);
  EXPECT_EQ(stages[1].alphaOp, GR_TEXOPS);
  EXPECT_EQ(stages[1].texLayer, -1);
  HandleClose(material);
}

TEST_F(GrMaterialTest, TheDeviceValidatesAMaterialsShader) {
  HGrTexture texture = Texture();
  const u32 op = 0;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
  recorder.Clear();
  EXPECT_TRUE(GrDeviceValidateMaterial(device, material));
  auto validate = recorder.OfType(DDI_CMD_VALIDATE_SHADER);
  ASSERT_EQ(validate.size(), 1u);
  EXPECT_EQ(validate[0]->As<DdiCmdValidateShader>().shaderId,
            IGrMaterialGetRenderInfo(M(material)).shaderId);
  recorder.SetResult(DDI_CMD_VALIDATE_SHADER, DDI_RESULT_FAILED);
  EXPECT_FALSE(GrDeviceValidateMaterial(device, material));
  HandleClose(material);
}

TEST_F(GrMaterialTest, ReadinessWaitsForTexturesOnlyWhenAsked) {
  HGrTexture target = GrTextureCreateBlank(GR_FORMAT_ARGB_8888, {16, 16}, 0, GR_TEXTURE_CURSOR);
  textures.push_back(target);  // a cursor of the wrong size never becomes ready
  const u32 op = 0;
  HGrMaterial waits = GrMaterialCreate(1, &target, &op, nullptr, nullptr, nullptr, 0x2, 0);
  HGrMaterial plain = GrMaterialCreate(1, &target, &op, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_FALSE(GrMaterialIsReady(waits));
  EXPECT_TRUE(GrMaterialIsReady(plain));
  HandleClose(waits);
  HandleClose(plain);
}

TEST_F(GrMaterialTest, ACollageOfThirtyTwoTexturesIsPreloadedWhole) {
  std::vector<HGrTexture> tex = Textures(32);
  std::vector<u32> ops(32, 3);
  ops[0] = 0;
  HGrMaterial material = GrMaterialCreate(32, tex.data(), ops.data(), nullptr, nullptr, nullptr,
                                          0, 0);
  for (HGrTexture t : tex)
    GrIdMarkCreated(deviceId, DDI_ID_TEXTURE, IGrTextureGetId(IGrTextureFromHandle(t)));
  IGrMaterialMarkTextures(M(material), deviceId, 0, 1.0f);
  recorder.Clear();
  GrDeviceFlush(device);
  auto preload = recorder.OfType(DDI_CMD_PRELOAD);
  ASSERT_FALSE(preload.empty());
  const auto& cmd = preload[0]->As<DdiCmdPreload>();
  u32 marked = 0;
  for (u32 i = 0; i < cmd.count; ++i) marked += std::popcount(cmd.words[i]);
  EXPECT_EQ(marked, 32u);
  HandleClose(material);
}

}  // namespace
