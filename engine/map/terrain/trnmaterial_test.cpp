// The material each chunk gets from the device's capability word, the
// texture quality and the shiny settings, on the recording back end with
// the word forced: program materials and their passes, the pass and
// fixed-function materials, material data, and the kinds validated once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grddi.h"
#include "engine/gr/grmatdata.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgmem.h"
#include "engine/map/terrain/shaders/trnshaders.h"
#include "engine/map/terrain/trnshiny.h"
#include "engine/map/terrain/trntexstate.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trnupdate.h"

namespace ITerrain {
namespace {

constexpr u32 PROGRAMS = 0x200, PIXEL = 0x8000, VERTEX = 0x800000, ONE_PASS = 0x400000;
constexpr u32 ALL = PROGRAMS | PIXEL | VERTEX | ONE_PASS;

HHandle s_cube = nullptr;

HHandle TestCubeMap(const float*) {
  return s_cube;
}

// The code and constant names of a program as the back end reads them.
struct ProgramInfo {
  std::vector<u8> code;
  std::vector<std::string> constants;
};

ProgramInfo Info(const CGrMaterialProgram* program) {
  u32 bytes = 0, count = 0;
  const void* code = nullptr;
  const char* const* names = nullptr;
  const u32 id = IGrMaterialProgramGetId(program);
  (IGrMaterialProgramIsVertex(program) ? DdiMaterialAuxBGetInfo : DdiMaterialAuxAGetInfo)(
      id, &bytes, &code, &count, &names);
  ProgramInfo info;
  info.code.assign(static_cast<const u8*>(code), static_cast<const u8*>(code) + bytes);
  for (u32 i = 0; i < count; ++i)
    info.constants.emplace_back(names[i]);
  return info;
}

// Which of the terrain's programs the code is: P1 and P2 the lit programs
// of full-detail and low-resolution chunks, P3 and P4 the bump and lighter
// reflection pixel programs, V1 and V2 their vertex programs.
std::string ProgramName(const std::vector<u8>& code) {
  const struct {
    const char* name;
    TrnProgramData data;
  } known[] = {
      {"P1", TrnHiProgramData()},
      {"P2", TrnLoProgramData()},
      {"P3", TrnShinyPixelProgramData(true)},
      {"P4", TrnShinyPixelProgramData(false)},
      {"V1", TrnShinyVertexProgramData(true)},
      {"V2", TrnShinyVertexProgramData(false)},
  };
  for (const auto& k : known)
    if (code.size() == k.data.size && std::memcmp(code.data(), k.data.bytes, code.size()) == 0)
      return k.name;
  return "?";
}

// A material in short: "program P1+P3/V1" (passes joined by '+', a pass's
// vertex program after '/'), "passes", "fixed", "data", then the number of
// textures.
std::string Describe(HHandle material) {
  if (!material)
    return "none";
  const CGrMaterial* m = IGrMaterialFromHandle(material);
  const CGrShader& s = *m->m_shader;
  std::string out;
  switch (s.m_kind) {
    case CGrShader::FIXED:
      out = "fixed";
      break;
    case CGrShader::PASSES:
      out = "passes";
      break;
    case CGrShader::BINARY:
      out = "data";
      break;
    case CGrShader::PROGRAM:
      out = "program ";
      for (size_t p = 0; p < s.m_pixelPrograms.size(); ++p) {
        out += (p ? "+" : "") + ProgramName(Info(s.m_pixelPrograms[p]).code);
        if (s.m_vertexPrograms.size() > p && s.m_vertexPrograms[p])
          out += "/" + ProgramName(Info(s.m_vertexPrograms[p]).code);
      }
      break;
  }
  return out + " " + std::to_string(m->m_collage->m_texture.size());
}

class TrnMaterialTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    u8*** faces = ImgMemAllocCube(GR_FORMAT_ARGB_8888, {4, 4}, 1);
    for (u32 f = 0; f < 6; ++f)
      std::memset(faces[f][0], 0x80, 4 * 16);
    s_cube =
        GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, {4, 4}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
    ASSERT_NE(s_cube, nullptr);
  }
  void TearDown() override {
    if (m_terrain)
      TrnDestroy(m_terrain);
    HandleCloseSafe(s_cube);
    s_cube = nullptr;
    GrDeviceTest::TearDown();
  }
  void SetCaps(u32 caps) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
  }
  // Two chunks of flat ground in one solid tile: the west one 10 units
  // below zero (heights grow downwards), the east one 15 above, so a shiny
  // height of 12 takes the west chunk only.
  void MakeTerrain(u32 quality, float strength, float height) {
    if (m_terrain)
      TrnDestroy(m_terrain);
    m_terrain = TrnCreate({0, 0, 6144, 3072}, 0);
    CTerrain* t = m_terrain;
    for (u32 y = 0; y <= t->dims.y; ++y)
      for (u32 x = 0; x <= t->dims.x; ++x)
        t->mapMgr.heights.At(x, y) = x < 32 ? 10.0f : -15.0f;
    t->mapMgr.ChunkRangesUpdateAll();
    TrnTexSetTileTextures(t, 0, nullptr);
    TrnTexSetQuality(t, quality);
    TrnTexSetShiny(t, nullptr, strength, 512.0f, 1.0f, height);
    TrnTexSetCubeMapSource(t, TestCubeMap);
    TrnSetWorkLevel(t, 2);
  }
  // Textures both chunks seen from near (full detail from quality 2) or
  // far (low resolution); answers the two chunks' materials.
  std::vector<std::string> Texture(bool near) {
    const float camera[3] = {3072.0f, near ? 1536.0f : 13536.0f, -3000.0f};
    TrnUpdate(m_terrain, camera, camera, 1);
    Flush(m_terrain);
    std::vector<std::string> out;
    for (u32 x = 0; x < 2; ++x) {
      const CChunk* chunk = m_terrain->chunks.GetChunk({x, 0});
      EXPECT_NE(chunk, nullptr);
      if (!chunk)
        return {};
      out.push_back(Describe(chunk->material));
      m_fullDetail[x] = chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL);
    }
    return out;
  }
  // Textures the active chunks again.
  std::vector<std::string> Retexture(bool near) {
    RequeueRect(m_terrain, m_terrain->update->active, 1);
    return Texture(near);
  }

  CTerrain* m_terrain = nullptr;
  bool m_fullDetail[2] = {};
};

// Shiny chunk (west) and plain chunk (east) by capabilities, texture
// quality, shiny strength and height.
TEST_F(TrnMaterialTest, EachConditionPicksItsMaterial) {
  struct Case {
    const char* what;
    u32 caps, quality;
    float strength, height;
    bool near;
    const char *shiny, *plain;
  };
  const Case cases[] = {
      {"bump reflection at full detail", ALL, 3, 0.5f, 12, true, "program P1+P3/V1 8",
       "program P1 4"},
      {"quality 2: the lighter reflection only", ALL, 2, 0.5f, 12, true, "program P1+P4/V2 5",
       "program P1 4"},
      {"bump reflection at low resolution", ALL, 3, 0.5f, 12, false, "program P2+P3/V1 6",
       "program P2 2"},
      {"lighter reflection at low resolution", ALL, 1, 0.5f, 12, false, "program P2+P4/V2 3",
       "program P2 2"},
      {"strength 0 is never shiny", ALL, 3, 0.0f, 1000, true, "program P1 4", "program P1 4"},
      {"a shiny height below every chunk", ALL, 3, 0.5f, -20, true, "program P1 4", "program P1 4"},
      {"a shiny height above every chunk", ALL, 3, 0.5f, 20, false, "program P2+P3/V1 6",
       "program P2+P3/V1 6"},
      {"no vertex programs: no shiny kind", PROGRAMS | PIXEL | ONE_PASS, 3, 0.5f, 12, true,
       "program P1 4", "program P1 4"},
      {"no one-pass programs: the pass material", PROGRAMS | PIXEL | VERTEX, 3, 0.5f, 12, true,
       "program P1+P3/V1 8", "passes 3"},
      {"no one-pass programs at low resolution", PROGRAMS | PIXEL | VERTEX, 3, 0.5f, 12, false,
       "program P2+P3/V1 6", "fixed 1"},
      {"program materials alone", PROGRAMS, 3, 0.5f, 12, true, "passes 3", "passes 3"},
      {"material data", PIXEL | VERTEX, 3, 0.5f, 12, true, "data 6", "data 4"},
      {"material data, lighter", PIXEL | VERTEX, 2, 0.5f, 12, false, "data 3", "data 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCaps(c.caps);
    MakeTerrain(c.quality, c.strength, c.height);
    const std::vector<std::string> got = Texture(c.near);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], c.shiny);
    EXPECT_EQ(got[1], c.plain);
    EXPECT_EQ(m_fullDetail[0], c.near);
  }
}

// The shiny program material: flags, sort group, the passes' frame blends
// and textures, and the reflection programs' constant lists.
TEST_F(TrnMaterialTest, ShinyProgramMaterialPasses) {
  SetCaps(ALL);
  MakeTerrain(3, 0.5f, 12);
  ASSERT_EQ(Texture(true)[0], "program P1+P3/V1 8");
  const CGrMaterial* m = IGrMaterialFromHandle(m_terrain->chunks.GetChunk({0, 0})->material);
  EXPECT_EQ(m->m_flags, 0x1000400u);
  EXPECT_EQ(m->m_sortOrder, 1u);
  const CTexWork& w = *m_terrain->tex.work;
  const HHandle atlas = w.cache.atlas.texture;
  const std::vector<CIGrTexture*>& tex = m->m_collage->m_texture;
  ASSERT_EQ(tex.size(), 8u);
  // The light texture (index 3) is the chunk's own; the others are shared.
  const HHandle want[8] = {atlas,          atlas,          atlas,          nullptr,
                           w.shinyTexture, w.shinyTexture, w.shinyTexture, s_cube};
  for (u32 k = 0; k < 8; ++k)
    if (want[k]) {
      EXPECT_EQ(tex[k], HandleGet<CIGrTexture>(want[k], GR_TEXTURE_ACCESS_KEY)) << k;
    }
  const std::vector<std::string> names(TRN_SHINY_CONSTANTS,
                                       TRN_SHINY_CONSTANTS + TRN_SHINY_CONSTANT_COUNT);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
                "grWorldT0", "grWorldT1", "grWorldT2", "trnShinyHeight", "trnShinyStep", "grZhot",
                "trnShinyStrength", "grCamera", "trnShinyScale", "trnConst0", "trnNScale"}));
  const CGrShader& s = *m->m_shader;
  ASSERT_EQ(s.m_pixelPrograms.size(), 2u);
  EXPECT_EQ(Info(s.m_pixelPrograms[1]).constants, names);
  EXPECT_EQ(Info(s.m_vertexPrograms[1]).constants, names);
  // The first pass is the plain kind's program, reading the lit colours.
  EXPECT_EQ(Info(s.m_pixelPrograms[0]).constants,
            (std::vector<std::string>{"lightDiffusePlusAmbient", "lightAmbient"}));
  // Pass 2 adds (blend one, one) over pass 1, which replaces the frame.
  ASSERT_EQ(s.m_passCounts.size(), 2u);
  u32 close = s.m_passCounts[0] - 1;
  EXPECT_EQ(s.m_records[close].colorOp, 0u);
  close += s.m_passCounts[1];
  EXPECT_EQ(s.m_records[close].colorOp, 3u);

  // The lighter kind's programs carry the same list.
  MakeTerrain(2, 0.5f, 12);
  ASSERT_EQ(Texture(true)[0], "program P1+P4/V2 5");
  const CGrShader& lighter =
      *IGrMaterialFromHandle(m_terrain->chunks.GetChunk({0, 0})->material)->m_shader;
  EXPECT_EQ(Info(lighter.m_pixelPrograms[1]).constants, names);
  EXPECT_EQ(Info(lighter.m_vertexPrograms[1]).constants, names);
}

// A shiny material without a named shiny texture makes a 4 x 4 one of one
// colour, by the kind of chunk that first needs it, and keeps it.
TEST_F(TrnMaterialTest, OneColourShinyTexture) {
  const struct {
    u32 caps;
    bool near;
    u32 colour;
  } cases[] = {
      {ALL, true, 0xFF0000FF},
      {ALL, false, 0xFF8080FF},
      {PIXEL | VERTEX, true, 0xFF0000FF},
      {PIXEL | VERTEX, false, 0xFF8080FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.caps << (c.near ? " near" : " far"));
    SetCaps(c.caps);
    MakeTerrain(3, 0.5f, 12);
    Texture(c.near);
    const HHandle shiny = m_terrain->tex.work->shinyTexture;
    ASSERT_NE(shiny, nullptr);
    CIGrTexture* t = HandleGet<CIGrTexture>(shiny, GR_TEXTURE_ACCESS_KEY);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->m_data->GetType(), u32(DDI_TEXTURE_2D));
    GrPixelFormat format = GR_FORMATS;
    Coord2u dims = {0, 0};
    const u8* bits = static_cast<CIGrTexture2dData*>(t->m_data)->GetLevel(0, &format, &dims);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(format, GR_FORMAT_DXT1);
    EXPECT_EQ(dims.x, 4u);
    EXPECT_EQ(dims.y, 4u);
    u32 block[2] = {};
    ImgDxtColorBlock(block, c.colour, false);
    EXPECT_EQ(std::memcmp(bits, block, sizeof(block)), 0) << "one colour in the block";
    // Chunks of the other kind later reuse it.
    Retexture(!c.near);
    EXPECT_EQ(m_terrain->tex.work->shinyTexture, shiny);
  }
}

// The kinds validated once: a refused kind falls back to the next row and
// is never tried again on this terrain; a usable one is not checked again.
TEST_F(TrnMaterialTest, ValidatedKindsFallBack) {
  const auto validations = [&] { return recorder.OfType(DDI_CMD_VALIDATE_SHADER).size(); };
  SetCaps(ALL);
  MakeTerrain(3, 0.5f, 12);
  const CTexWork& w = *m_terrain->tex.work;
  const u32 untried[TRN_VALIDATED_KINDS] = {TRN_PROGRAM_UNTRIED, TRN_PROGRAM_UNTRIED,
                                            TRN_PROGRAM_UNTRIED};
  EXPECT_EQ(std::vector<u32>(w.programState, w.programState + 3),
            std::vector<u32>(untried, untried + 3));

  // Refused: the one-pass program, then the pass material, then the
  // fixed-function layers; the shiny kinds are not validated.
  recorder.SetResult(DDI_CMD_VALIDATE_SHADER, DDI_RESULT_FAILED);
  EXPECT_EQ(Texture(true), (std::vector<std::string>{"program P1+P3/V1 8", "fixed 3"}));
  EXPECT_EQ(w.programState[TRN_KIND_HI_PROGRAM], TRN_PROGRAM_UNUSABLE);
  EXPECT_EQ(w.programState[TRN_KIND_HI_PASSES], TRN_PROGRAM_UNUSABLE);
  EXPECT_EQ(w.programState[TRN_KIND_LO_PROGRAM], TRN_PROGRAM_UNTRIED);
  EXPECT_EQ(Retexture(false), (std::vector<std::string>{"program P2+P3/V1 6", "fixed 1"}));
  EXPECT_EQ(w.programState[TRN_KIND_LO_PROGRAM], TRN_PROGRAM_UNUSABLE);

  // The device would take them now; refused kinds stay refused.
  recorder.SetResult(DDI_CMD_VALIDATE_SHADER, 0);
  recorder.Clear();
  EXPECT_EQ(Retexture(true), (std::vector<std::string>{"program P1+P3/V1 8", "fixed 3"}));
  EXPECT_EQ(validations(), 0u);
  EXPECT_EQ(w.programState[TRN_KIND_HI_PROGRAM], TRN_PROGRAM_UNUSABLE);

  // A fresh terrain: usable after the first check, not checked again.
  MakeTerrain(3, 0.5f, 12);
  const CTexWork& fresh = *m_terrain->tex.work;
  recorder.Clear();
  EXPECT_EQ(Texture(true), (std::vector<std::string>{"program P1+P3/V1 8", "program P1 4"}));
  EXPECT_EQ(fresh.programState[TRN_KIND_HI_PROGRAM], TRN_PROGRAM_USABLE);
  EXPECT_EQ(fresh.programState[TRN_KIND_HI_PASSES], TRN_PROGRAM_UNTRIED);
  EXPECT_EQ(validations(), 1u);
  Retexture(true);
  EXPECT_EQ(validations(), 1u);

  // Only the pass material refused, on a device without one-pass programs.
  SetCaps(PROGRAMS | PIXEL | VERTEX);
  MakeTerrain(3, 0.5f, 12);
  recorder.SetResult(DDI_CMD_VALIDATE_SHADER, DDI_RESULT_FAILED);
  EXPECT_EQ(Texture(true), (std::vector<std::string>{"program P1+P3/V1 8", "fixed 3"}));
  EXPECT_EQ(m_terrain->tex.work->programState[TRN_KIND_HI_PROGRAM], TRN_PROGRAM_UNTRIED);
  EXPECT_EQ(m_terrain->tex.work->programState[TRN_KIND_HI_PASSES], TRN_PROGRAM_UNUSABLE);
}

}  // namespace
}  // namespace ITerrain
