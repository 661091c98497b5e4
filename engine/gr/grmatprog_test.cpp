#include "engine/gr/grmatprog.h"

#include <string>
#include <vector>

#include "engine/gr/grmatdata.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

// Version tokens of the two program kinds, then one instruction word each.
const u32 kPixelCode[] = {0xFFFF0101, 0x00000001, 0x0000FFFF};
const u32 kVertexCode[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};

struct ProgramInfo {
  u32 bytes = 0;
  const void* code = nullptr;
  u32 count = 0;
  const char* const* names = nullptr;
};

// What a back end reads through the callback table.
ProgramInfo Read(u32 type, u32 id) {
  ProgramInfo info;
  const DdiCallbacks* table = IGrDeviceGetCallbacks();
  auto read = type == DDI_ID_PIXEL_PROGRAM ? table->materialAuxAGetInfo
                                           : table->materialAuxBGetInfo;
  read(id, &info.bytes, &info.code, &info.count, &info.names);
  return info;
}

u32 IdOf(HGrMaterialProgram program) {
  return IGrMaterialProgramGetId(IGrMaterialProgramFromHandle(program));
}

class GrMaterialProgramTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    for (HHandle h : handles) HandleClose(h);
    GrDeviceTest::TearDown();
  }
  HHandle Keep(HHandle handle) {
    handles.push_back(handle);
    return handle;
  }
  HGrMaterialProgram Program(u32 kind, const u32* code, u32 words,
                             std::vector<const char*> names = {}) {
    return Keep(GrMaterialProgramCreate(kind, words * 4, code, u32(names.size()),
                                        names.empty() ? nullptr : names.data()));
  }
  HGrTexture Texture() { return Keep(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0)); }
  std::vector<HHandle> handles;
};

TEST_F(GrMaterialProgramTest, ProgramsAreOnePerKindAndCodeAndKeepTheirFirstConstants) {
  HGrMaterialProgram a = Program(GR_PROGRAM_PIXEL, kPixelCode, 3, {"WorldViewProj", "Fog"});
  HGrMaterialProgram b = Program(GR_PROGRAM_PIXEL, kPixelCode, 3, {"Other"});
  HGrMaterialProgram asVertex = Program(7, kPixelCode, 3);  // any non-zero kind is a vertex program
  HGrMaterialProgram shorter = Program(GR_PROGRAM_PIXEL, kPixelCode, 2);
  HGrMaterialProgram bare = Program(GR_PROGRAM_VERTEX, kVertexCode, 3);
  EXPECT_NE(a, b);
  EXPECT_EQ(IGrMaterialProgramFromHandle(a), IGrMaterialProgramFromHandle(b));
  EXPECT_NE(IGrMaterialProgramFromHandle(a), IGrMaterialProgramFromHandle(asVertex));
  EXPECT_NE(IGrMaterialProgramFromHandle(a), IGrMaterialProgramFromHandle(shorter));
  EXPECT_TRUE(GrIdIsValid(DDI_ID_PIXEL_PROGRAM, IdOf(a)));
  EXPECT_TRUE(GrIdIsValid(DDI_ID_VERTEX_PROGRAM, IdOf(asVertex)));
  EXPECT_TRUE(IGrMaterialProgramIsVertex(IGrMaterialProgramFromHandle(asVertex)));

  ProgramInfo info = Read(DDI_ID_PIXEL_PROGRAM, IdOf(b));
  EXPECT_EQ(info.bytes, 12u);
  EXPECT_EQ(std::memcmp(info.code, kPixelCode, 12), 0);
  ASSERT_EQ(info.count, 2u);
  EXPECT_EQ(std::string(info.names[0]), "WorldViewProj");
  EXPECT_EQ(std::string(info.names[1]), "Fog");

  info = Read(DDI_ID_VERTEX_PROGRAM, IdOf(bare));
  EXPECT_EQ(info.bytes, 12u);
  EXPECT_EQ(info.count, 0u);
  EXPECT_EQ(info.names, nullptr);
}

TEST_F(GrMaterialProgramTest, MissingArgumentsAssertAndGiveNoHandle) {
  const char* names[] = {"A"};
  EXPECT_ASSERT(GrMaterialProgramCreate(0, 0, kPixelCode, 0, nullptr), "size");
  EXPECT_ASSERT(GrMaterialProgramCreate(0, 12, nullptr, 0, nullptr), "data");
  EXPECT_ASSERT(GrMaterialProgramCreate(0, 12, kPixelCode, 1, nullptr),
                "!constantCount || constants");
  HGrMaterialProgram ok = Program(GR_PROGRAM_PIXEL, kPixelCode, 3, {names[0]});
  EXPECT_NE(ok, nullptr);
}

TEST_F(GrMaterialProgramTest, TheLastReferenceReleasesTheIdOnTheDevices) {
  HGrMaterialProgram program =
      GrMaterialProgramCreate(GR_PROGRAM_VERTEX, 12, kVertexCode, 0, nullptr);
  const u32 id = IdOf(program);
  GrIdMarkCreated(deviceId, DDI_ID_VERTEX_PROGRAM, id);
  HGrMaterialProgram pixel = Program(GR_PROGRAM_PIXEL, kPixelCode, 3);
  const u32 textureCount[] = {0};
  const u32 blend[] = {0};
  // A material keeps its programs alive after their handles are closed.
  const HGrTexture noTextures[1] = {nullptr};  // no pass reads a texture
  HGrMaterial material = GrMaterialCreateProgram(1, &pixel, &program, textureCount, noTextures,
                                                 nullptr, nullptr, nullptr, blend, 0, 0);
  ASSERT_NE(material, nullptr);
  HandleClose(program);
  EXPECT_TRUE(GrIdIsValid(DDI_ID_VERTEX_PROGRAM, id));
  recorder.Clear();
  HandleClose(material);
  EXPECT_FALSE(GrIdIsValid(DDI_ID_VERTEX_PROGRAM, id));
  GrDeviceFlush(device);
  bool released = false;
  for (const auto* cmd : recorder.OfType(DDI_CMD_RELEASE_ID)) {
    const auto& r = cmd->As<DdiCmdReleaseId>();
    released |= r.idType == DDI_ID_VERTEX_PROGRAM && r.id == id;
  }
  EXPECT_TRUE(released);
}

TEST_F(GrMaterialProgramTest, ProgramMaterialsCloseEachPassWithItsPrograms) {
  HGrMaterialProgram ps0 = Program(GR_PROGRAM_PIXEL, kPixelCode, 3);
  HGrMaterialProgram ps1 = Program(GR_PROGRAM_PIXEL, kPixelCode, 2);
  HGrMaterialProgram vs0 = Program(GR_PROGRAM_VERTEX, kVertexCode, 3);
  const HGrMaterialProgram pixel[] = {ps0, ps1};
  const HGrMaterialProgram vertex[] = {vs0, nullptr};
  const u32 textureCount[] = {1, 2};
  const HGrTexture tex[] = {Texture(), Texture(), Texture()};
  const u32 texFlags[] = {GR_TEXFLAG_TRANSFORM, 0x800000, 0};
  const s32 texArray[] = {0, -2, 1};
  const s32 texTransform[] = {3, 5, 6};
  const u32 blend[] = {0, 3};
  HGrMaterial m = GrMaterialCreateProgram(2, pixel, vertex, textureCount, tex, texFlags,
                                          texArray, texTransform, blend, 0, 0);
  ASSERT_NE(m, nullptr);
  HGrMaterial same = GrMaterialCreateProgram(2, pixel, vertex, textureCount, tex, texFlags,
                                             texArray, texTransform, blend, 0, 0);
  EXPECT_EQ(IGrMaterialFromHandle(m), IGrMaterialFromHandle(same));
  const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(IGrMaterialFromHandle(m));
  EXPECT_EQ(info.sortOrder, 2u);  // pass 0 loads: opaque
  EXPECT_EQ(info.shaderFlags, GR_SHADER_CULL_CCW | GR_SHADER_PROGRAM | GR_SHADER_VERTEX_SHADER |
                                  GR_SHADER_BUMP_ENV);
  EXPECT_EQ(IGrMaterialGetTexArrayRange(IGrMaterialFromHandle(m)), 2u);
  EXPECT_EQ(IGrMaterialGetTexTransformRange(IGrMaterialFromHandle(m)), 4u);

  const s32 none = GR_STAGE_NO_ARRAY;
  const std::vector<std::vector<GrStageDef>> expected = {
      {{0x3, 0, 16, GR_TEXFLAG_TRANSFORM, 0, 0, 3, -1, -1},
       {0x7FFFFFFF, 0, 24, 0, -1, none, none, s32(IdOf(ps0)), s32(IdOf(vs0))}},
      {{0x3, 0, 16, 0x800000 | DDI_TEXFLAG_PROCEDURAL_3D, 1, -2, -1, -1, -1},
       {0x3, 0, 16, 0, 2, 1, -1, -1, -1},
       {0x7FFFFFFF, 3, 24, 0, -1, none, none, s32(IdOf(ps1)), -1}},
  };
  for (u32 pass = 0; pass < expected.size(); ++pass) {
    SCOPED_TRACE(::testing::Message() << "pass " << pass);
    u32 capacity[2] = {8, 8};
    GrStageDef stages[8];
    u32 flags = 0;
    bool last = false;
    ASSERT_TRUE(DdiShaderGetStage(info.shaderId, pass, capacity, stages, &flags, &last));
    ASSERT_EQ(capacity[pass], expected[pass].size());
    EXPECT_EQ(last, pass == 1);
    for (u32 i = 0; i < capacity[pass]; ++i) {
      EXPECT_EQ(std::memcmp(&stages[i], &expected[pass][i], sizeof(GrStageDef)), 0)
          << "record " << i;
    }
  }
  // Too little room: the back end still gets the fallback pass.
  u32 capacity[2] = {2, 2};
  GrStageDef stages[2];
  u32 flags = 0;
  bool last = false;
  EXPECT_FALSE(DdiShaderGetStage(info.shaderId, 1, capacity, stages, &flags, &last));
  EXPECT_EQ(capacity[1], 2u);
  HandleClose(m);
  HandleClose(same);
}

TEST_F(GrMaterialProgramTest, FrameBlendsAndMaterialFlagsDecideTranslucencyAndShaderFlags) {
  HGrMaterialProgram ps = Program(GR_PROGRAM_PIXEL, kPixelCode, 3);
  const HGrMaterialProgram pixel[] = {ps, ps};
  const u32 textureCount[] = {0, 0};
  const HGrTexture noTextures[1] = {nullptr};  // no pass reads a texture
  struct Case {
    std::vector<u32> blend;
    u32 materialFlags;
    u32 sortOrder;
    u32 expectSort;
    u32 expectFlags;  // beyond culling and the program bit
  };
  const Case cases[] = {
      {{0, 5}, 0, 0, 2, 0},
      {{1}, 0, 0, 2, 0},
      {{3, 13}, 0, 0, 11, GR_SHADER_TRANSLUCENT},
      {{3, 5}, 0, 0, 11, GR_SHADER_TRANSLUCENT | GR_SHADER_ORDERED},
      {{5}, 0, 2, 11, GR_SHADER_TRANSLUCENT | GR_SHADER_ORDERED},
      {{0}, 0x800000, 0, 2, GR_SHADER_CONSTANT_ARG},
      {{0}, 0x1000000, 0, 2, GR_SHADER_DIFFUSE_ARG},
      {{0}, 0x400, 0, 2, 0x800 | GR_SHADER_VERTEX_SHADER},
  };
  std::vector<u32> shaderIds;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "blend " << c.blend[0] << " flags " << c.materialFlags);
    HGrMaterial m = GrMaterialCreateProgram(u32(c.blend.size()), pixel, nullptr, textureCount,
                                            noTextures, nullptr, nullptr, nullptr,
                                            c.blend.data(), c.materialFlags, c.sortOrder);
    ASSERT_NE(m, nullptr);
    const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(IGrMaterialFromHandle(m));
    EXPECT_EQ(info.sortOrder, c.expectSort);
    EXPECT_EQ(info.shaderFlags, GR_SHADER_CULL_CCW | GR_SHADER_PROGRAM | c.expectFlags);
    shaderIds.push_back(info.shaderId);
    Keep(m);
  }
  // Materials that differ only in the constant or lighting flag do not share
  // a shader: each keeps its own bits.
  EXPECT_NE(shaderIds[5], shaderIds[6]);
}

}  // namespace
