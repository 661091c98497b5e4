#include "engine/gr/grmatfile.h"

#include <string>
#include <vector>

#include "engine/gr/grmatdata.h"
#include "engine/gr/grtest_util.h"
#include "tools/grmat/grmatwrite.h"
#include "tools/testing/qvtest.h"

namespace grmatfile_test {

namespace {

class GrMatFileTest : public GrArchiveTest {
 protected:
  void TearDown() override {
    for (HGrTexture t : textures) HandleClose(t);
    GrArchiveTest::TearDown();
    EXPECT_EQ(IGrMaterialFileGetPendingCount(), 0u);
  }
  std::vector<HGrTexture> Textures(u32 count) {
    std::vector<HGrTexture> list;
    for (u32 i = 0; i < count; ++i) {
      textures.push_back(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
      list.push_back(textures.back());
    }
    return list;
  }
  HGrMaterial FromData(const std::vector<u8>& bytes, u32 textureCount,
                       std::vector<u32> transforms = {}, u32 flags = 0) {
    std::vector<HGrTexture> tex = Textures(textureCount);
    return GrMaterialCreateFromData(u32(bytes.size()), bytes.data(), textureCount, tex.data(),
                                    u32(transforms.size()), transforms.data(), flags);
  }
  std::vector<HGrTexture> textures;
};

CGrMaterial* M(HGrMaterial handle) {
  return IGrMaterialFromHandle(handle);
}

std::vector<u8> File(const GrmatDescription& d, const std::vector<GrmatLayer>& layers = {}) {
  CGrmatWriter writer;
  writer.AddDescription(d);
  if (!layers.empty()) writer.AddLayers(layers);
  return writer.Bytes();
}

TEST_F(GrMatFileTest, TheDescriptionCompletesMaterialsFromMemory) {
  struct Case {
    u8 sortCode;
    u16 grmtFlags;
    u32 sortOrder;
    u32 shaderBits;
  };
  const Case cases[] = {
      {0, 0, 1, 0},
      {4, 0x1, 7, GR_SHADER_BUMP_ENV},
      {11, 0x6, 9, GR_SHADER_DIFFUSE_ARG},
      {12, 0x8, 2, GR_SHADER_GENERATED_COORDS | GR_SHADER_TANGENT_FRAME},
      {200, 0x180, 2, GR_SHADER_TRANSLUCENT | GR_SHADER_ORDERED},
  };
  for (const Case& c : cases) {
    GrmatDescription d;
    d.sortCode = c.sortCode;
    d.flags = c.grmtFlags;
    d.texArrayRange = 2;
    d.layerMasks[1] = 0x5;
    HGrMaterial material = FromData(File(d), 0, {}, GR_MATERIAL_DISABLE_CULLING);
    CGrMaterial* m = M(material);
    EXPECT_TRUE(m->m_resolved);
    EXPECT_TRUE(IGrMaterialIsValid(m));
    GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(m);
    EXPECT_EQ(info.sortOrder, c.sortOrder) << u32(c.sortCode);
    EXPECT_EQ(info.shaderFlags, c.shaderBits | GR_SHADER_NO_CULL) << u32(c.sortCode);
    EXPECT_EQ(IGrMaterialGetTexArrayRange(m), 2u);
    EXPECT_EQ(m->m_shader->GetLayerMask(1), 0x5u);
    EXPECT_TRUE(DdiShaderIsBinary(info.shaderId));
    HandleClose(material);
  }
}

TEST_F(GrMatFileTest, CountsThatDisagreeWithTheDescriptionAreLogged) {
  struct Case {
    u8 texturesExpected;
    u32 texturesGiven;
    u8 transformsExpected;
    u32 transformsGiven;
    bool valid;
    const char* log;
  };
  const Case cases[] = {
      {2, 3, 0, 0, true, "Material expected 2 textures but got 3."},
      {2, 1, 0, 0, false, "Material expected 2 textures but got 1."},
      {0, 0, 2, 3, true, "Material embedded data expected 2 texture transform indices but got 3."},
      {0, 0, 2, 1, false, "Material embedded data expected 2 texture transform indices but got 1."},
      {0, 0, 9, 9, false, "Material texTransformRange 9 invalid."},
  };
  for (const Case& c : cases) {
    GrmatDescription d;
    d.textureCount = c.texturesExpected;
    d.texTransformRange = c.transformsExpected;
    LogCapture log;
    HGrMaterial material =
        FromData(File(d), c.texturesGiven, std::vector<u32>(c.transformsGiven, 0));
    EXPECT_EQ(IGrMaterialIsValid(M(material)), c.valid) << c.log;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.log});
    EXPECT_FALSE(GrMaterialIsReady(material) && !c.valid);
    HandleClose(material);
  }
}

TEST_F(GrMatFileTest, FileMaterialsShareTheirRecordAndResolveWhenFirstRead) {
  GrmatDescription d;
  d.sortCode = 4;
  CGrmatWriter writer;
  writer.AddDescription(d);
  const u8 shaders[] = {1, 2, 3, 4, 5};
  writer.AddShaders(shaders, sizeof(shaders));
  std::u16string name = Store(0x321, writer.Bytes());
  HGrMaterial a = GrMaterialCreateFromFile(name.c_str(), 0, nullptr, 0, nullptr, 0);
  HGrMaterial b = GrMaterialCreateFromFile(name.c_str(), 0, nullptr, 0, nullptr, 0);
  EXPECT_EQ(M(a), M(b));
  // One record, opened once, still waiting for its data.
  EXPECT_EQ(IGrMaterialFileGetPendingCount(), 1u);
  EXPECT_FALSE(M(a)->m_resolved);
  io.RunAll();
  EndFrames(1);
  EXPECT_EQ(IGrMaterialFileGetPendingCount(), 0u);
  GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(M(a));
  EXPECT_EQ(info.sortOrder, 7u);
  EXPECT_TRUE(IGrMaterialIsValid(M(a)));

  u32 flags = 0, count = 9;
  const u32* list = nullptr;
  const auto* chunk = static_cast<const u8*>(
      DdiShaderGetBinary(info.shaderId, GRMAT_TAG_DX9S, &flags, &count, &list));
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk[4], sizeof(shaders));
  EXPECT_EQ(chunk[8 + 4], 5);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DdiShaderGetBinary(info.shaderId, 0x58585858, &flags, &count, &list), nullptr);
  HandleClose(a);
  HandleClose(b);
}

TEST_F(GrMatFileTest, BadFilesLeaveInvalidMaterials) {
  CGrmatWriter oldVersion(3);
  oldVersion.AddDescription({});
  std::vector<u8> badSignature = File({});
  badSignature[0] = 'X';
  struct Case {
    std::vector<u8> bytes;
    const char* log;
  };
  const Case cases[] = {
      {oldVersion.Bytes(), "Failed to load material from '0x000601': Incorrect version"},
      {badSignature, "Failed to load material from '0x000601': Incorrect signature"},
      {{1, 2, 3}, "Failed to load material from '0x000601': No or insufficient data"},
  };
  for (const Case& c : cases) {
    std::u16string name = Store(0x601, c.bytes);
    LogCapture log;
    HGrMaterial material = GrMaterialCreateFromFile(name.c_str(), 0, nullptr, 0, nullptr, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_FALSE(IGrMaterialIsValid(M(material)));  // waits for the file
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.log});
    HandleClose(material);
  }
  LogCapture log;
  HGrMaterial missing = GrMaterialCreateFromFile(u"/art/none.amat", 0, nullptr, 0, nullptr, 0);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Material '/art/none.amat' file not found"});
  EXPECT_FALSE(IGrMaterialIsValid(M(missing)));
  HandleClose(missing);
}

TEST_F(GrMatFileTest, AChunkCutShortEndsTheWalk) {
  CGrmatWriter writer;
  writer.AddChunk(0x31323334, "abcd", 4);
  writer.AddDescription({});
  std::vector<u8> bytes = writer.Bytes();
  u32 chunkBytes = 0;
  EXPECT_NE(GrMatFindChunk(bytes.data(), u32(bytes.size()), GRMAT_TAG_GRMT, &chunkBytes),
            nullptr);
  EXPECT_EQ(chunkBytes, 8u + GRMAT_GRMT_BODY_BYTES);
  // The description's body loses its last byte: the walk stops there.
  bytes.pop_back();
  LogCapture log;
  EXPECT_EQ(GrMatFindChunk(bytes.data(), u32(bytes.size()), GRMAT_TAG_GRMT, nullptr), nullptr);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "Material chunk 'GRMT' runs past the end of the data (23 of 24 bytes)"});
  // A header cut short is no chunk at all, silently.
  bytes.resize(8 + 12 + 6);
  EXPECT_EQ(GrMatFindChunk(bytes.data(), u32(bytes.size()), GRMAT_TAG_GRMT, nullptr), nullptr);
  EXPECT_TRUE(log.Lines().empty());
  // A material whose description is cut short is invalid.
  bytes = File({});
  bytes.resize(bytes.size() - 4);
  HGrMaterial material = FromData(bytes, 0);
  EXPECT_FALSE(IGrMaterialIsValid(M(material)));
  HandleClose(material);
}

TEST_F(GrMatFileTest, LayerFlagsAndCoordinateSetsAreTranslated) {
  struct FlagCase {
    u32 file;
    u32 flags;
  };
  const FlagCase flagCases[] = {
      {0x1 | 0x4, GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_CONSTANT_COLOR_ARG},
      {0x200000 | 0x10, GR_TEXFLAG_MODULATE_2X_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG},
      // Two op-argument bits: both go, then the argument bits with them.
      {0x1 | 0x2 | 0x4 | 0x40, 0x80},
      // Both colour-argument bits: both go, and the op argument with them.
      {0x2 | 0x4 | 0x10, 0},
      {0x400 | 0x100000 | 0x1000000, GR_TEXFLAG_TRANSFORM | GR_TEXFLAG_TEXTURE_IDENTITY},
      {0x20000, GR_TEXFLAG_HIGH_ALPHA_REF},
  };
  for (const FlagCase& c : flagCases)
    EXPECT_EQ(GrMatTranslateLayerFlags(c.file), c.flags) << std::hex << c.file;
  struct ArrayCase {
    s32 file;
    s32 value;
  };
  for (const ArrayCase& c : {ArrayCase{3, 3}, ArrayCase{-1, -1}, ArrayCase{-2, -2},
                             ArrayCase{-3, -3}, ArrayCase{-5, -2}})
    EXPECT_EQ(GrMatTranslateTexArray(c.file), c.value);
}

TEST_F(GrMatFileTest, TheLayerSetGivesTheFixedFunctionPasses) {
  GrmatDescription d;
  d.textureCount = 2;
  d.texTransformRange = 1;
  // File op 6 is texture op 7; layer 1 reads texture 0 through transform 0.
  const std::vector<GrmatLayer> layers = {{0, 0, -1, 0, 1}, {12, -5, 0, 0x400, 0}};
  HGrMaterial material = FromData(File(d, layers), 2, {4});
  GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(M(material));
  u32 capacity[2] = {7};
  GrStageDef stages[GR_STAGES_MAX];
  u32 flags = 0;
  bool last = false;
  ASSERT_TRUE(DdiShaderGetStage(info.shaderId, 0, capacity, stages, &flags, &last));
  EXPECT_TRUE(last);
  ASSERT_EQ(capacity[0], 3u);
  EXPECT_EQ(stages[0].texLayer, 1);
  EXPECT_EQ(stages[0].texArray, 0);
  EXPECT_EQ(stages[0].texTransform, -1);
  EXPECT_EQ(stages[1].colorOp, 13u);
  EXPECT_EQ(stages[1].texLayer, 0);
  EXPECT_EQ(stages[1].texArray, -2);
  EXPECT_EQ(stages[1].texTransform, 4);
  EXPECT_EQ(stages[2].alphaOp, GR_TEXOPS);
  HandleClose(material);

  // Arrays placed outside their chunk are refused: the back end gets the
  // fallback pass.
  std::vector<u8> bytes = File(d, layers);
  const u32 grsn = 8 + 8 + GRMAT_GRMT_BODY_BYTES;
  bytes[grsn + 16] = 0xF0;  // the texArray array's offset
  LogCapture log;
  material = FromData(bytes, 2, {4});
  info = IGrMaterialGetRenderInfo(M(material));
  capacity[0] = 7;
  EXPECT_FALSE(DdiShaderGetStage(info.shaderId, 0, capacity, stages, &flags, &last));
  EXPECT_EQ(capacity[0], 2u);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Material layer array 1 lies outside its chunk."});
  HandleClose(material);
}

// A layer set the stage builder cannot combine (here under a budget of two
// stages: its second pass would reverse onto an additive layer) is refused
// with its line when first read; the back end gets the fallback pass.
TEST_F(GrMatFileTest, LayersTheStageBuilderCannotCombineAreRefused) {
  GrmatDescription d;
  d.textureCount = 1;
  // File op 3 is texture op 3 (add); flags 0x12 modulate and 0x11 add the
  // diffuse colour.
  const std::vector<GrmatLayer> layers = {
      {0, 0, -1, 0, 0}, {3, 0, -1, 0x12, 0}, {3, 0, -1, 0x11, 0}, {3, 0, -1, 0, 0}};
  LogCapture log;
  HGrMaterial material = FromData(File(d, layers), 1);
  const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(M(material));
  GrStageDef stages[GR_STAGES_MAX];
  u32 flags = 0;
  bool last = false;
  for (u32 room : {3u, 7u}) {
    u32 capacity[2] = {room};
    EXPECT_FALSE(DdiShaderGetStage(info.shaderId, 0, capacity, stages, &flags, &last)) << room;
  }
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{
                "Material 'embedded data': layer operations the stage builder cannot combine; "
                "refused."});
  HandleClose(material);
}

}  // namespace

}  // namespace grmatfile_test
